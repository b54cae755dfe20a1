// Steps of the document window whose work is not built yet: the export
// sheet, the inspector, on-open automation and the answer to changes of the
// source file. Each does nothing (the export request is only logged) and
// the window's road goes on.

#include "app/document/DocumentViewController.h"
#include "app/ui/UILog.h"

void DocumentViewController::showExportSheet() { ui::log("exportSheetRequested", {}); }

void DocumentViewController::runOnOpenAutomation() {}

void DocumentViewController::showDocumentInspector() {}

void DocumentViewController::sourceFileChanged(bool) {}
