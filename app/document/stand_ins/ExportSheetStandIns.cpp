// The export sheet of the document window (its export panes, the
// post-export pane, export-and-open and the version choice) is not built
// yet: the command that opens it is only logged.

#include "app/document/DocumentViewController.h"
#include "app/ui/UILog.h"

void DocumentViewController::exportDocument() {
  if (progressCount() > 0) return;
  ui::log("exportSheet", {{"window", window() ? window()->id() : std::string()}});
}
