// The step of the document window whose work is not built yet: the export
// sheet. It does nothing (the request is only logged) and the window's road
// goes on.

#include "app/document/DocumentViewController.h"
#include "app/ui/UILog.h"

void DocumentViewController::showExportSheet() { ui::log("exportSheetRequested", {}); }
