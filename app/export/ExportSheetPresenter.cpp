// The document window's export command: the export sheet, shown as a sheet
// of the window.

#include "app/document/DocumentViewController.h"
#include "app/export/ExportSheet.h"
#include "app/start/Onboarding.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"

void DocumentViewController::showExportSheet() {
  const std::string windowId = window() ? window()->id() : std::string();
  auto sheet = ExportViewController::makeStandard(weak_from_this());
  sheet->viewDidLoad();
  auto present = [sheet, windowId] {
    if (!ui::current().presentExportSheet(sheet, windowId)) {
      ui::log("exportSheet", {{"window", windowId}});
    }
  };
  // A user's first export sheet comes after the sheet about where exports
  // are saved, a sheet of the same window, so that no two sheets stand over
  // the window at once.
  const bool asked = SavePathPrefsOnboardingVC::presentIfNeeded([&windowId, &present] {
    ui::log("onboardingShown", {{"page", "savePath"}});
    SavePathPrefsOnboardingVC::present(windowId, present);
  });
  if (!asked) present();
}

void DocumentViewController::exportDocument() {
  if (progressCount() > 0) return;
  showExportSheet();
}
