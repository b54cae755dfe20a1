// The document window's export command: the export sheet, shown as a sheet
// of the window.

#include "app/document/DocumentViewController.h"
#include "app/export/ExportSheet.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"

void DocumentViewController::showExportSheet() {
  const std::string windowId = window() ? window()->id() : std::string();
  auto sheet = ExportViewController::makeStandard(weak_from_this());
  sheet->viewDidLoad();
  if (!ui::current().presentExportSheet(sheet, windowId)) {
    ui::log("exportSheet", {{"window", windowId}});
  }
}

void DocumentViewController::exportDocument() {
  if (progressCount() > 0) return;
  showExportSheet();
}
