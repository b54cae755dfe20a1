/*
 * Puts the bridge's DSDocumentViewController behind the PreviewDriver interface. The maker at the
 * end opens a controller for a path and wraps it; the wrapper installs the password function at
 * once, so it is in place before a read can start through the driver. The queries then pass to the
 * controller, those about layouts through its layouts() object, and only the thumbnail computes
 * something here.
 */
#include "app/document/PreviewDriver.h"

#include <algorithm>
#include <cstring>

#include "app/ui/UI.h"
#include "bridge/facade/DSDocumentViewController.h"
#include "bridge/facade/DSPasswordQuestion.h"
#include "platform/dispatch/MainQueue.h"

namespace {

// The password alert: asked on the main thread while the reading thread
// waits; "Cancel" (or a main loop that has gone) ends the read.
bool VKPDFRunPasswordAlert(int32_t attempt, char *password, size_t capacity) {
  // The buffer must hold at least the terminator; with capacity 0, the capacity - 1 below would
  // wrap around to a huge length.
  if (password == nullptr || capacity == 0) return false;
  // Each failing return after this point leaves an empty C string, not stale bytes.
  password[0] = '\0';
  bool accepted = false;
  std::string typed;
  // The lambda writes accepted and typed by reference, so it relies on runSync keeping this thread
  // waiting while it may still run.
  const auto ran = ardix::platform::MainQueue::runSync([&] {
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.message = DSPasswordPromptMessage(attempt);
    alert.informative = DSPasswordPromptText();
    // "Continue" must stay first, because the answer is compared with ui::kFirstButton.
    alert.buttons = {"Continue", "Cancel"};
    // 200 points wide; the field keeps the toolkit's own height, since a
    // GTK entry is never drawn lower than its theme's minimum (taller than
    // 21 points) and a smaller request would be ignored anyway.
    alert.textFieldWidth = 200;
    alert.secureTextField = true;
    const ui::AlertAnswer answer = ui::current().runAlert(alert);
    accepted = answer.response == ui::kFirstButton;
    typed = answer.text;
  });
  if (ran != ardix::platform::MainQueueResult::ran || !accepted) return false;
  // Cuts by bytes to leave room for the terminator: with capacity 8, ten typed bytes give min(10,
  // 7) = 7 copied and the zero at index 7. "Continue" with an empty field copies nothing and still
  // returns true.
  const size_t length = std::min(typed.size(), capacity - 1);
  std::memcpy(password, typed.data(), length);
  password[length] = '\0';
  return true;
}

class DSPreviewDriver : public PreviewDriver {
 public:
  explicit DSPreviewDriver(VKRef<DSDocumentViewController> controller)
      : controller_(std::move(controller)) {
    controller_->setPasswordProvider(VKPDFRunPasswordAlert);
  }
  void preparePreview(bool selectableText, bool reportUsage, bool checkUnknownGlyphs) override {
    controller_->preparePreview(selectableText, reportUsage, checkUnknownGlyphs);
  }
  void cancelPreview() override { controller_->cancelPreview(); }
  VKRef<DVDocumentView> spreadPagesView() const override { return controller_->spreadPagesView(); }
  uint32_t pageCount() const override { return controller_->pageCount(); }
  uint32_t spreadCount() const override { return controller_->spreadCount(); }
  std::optional<std::string> layoutName() const override {
    return controller_->layouts().layoutName();
  }
  std::optional<std::vector<std::string>> layoutNames() override {
    return controller_->layouts().layoutNames();
  }
  std::optional<std::string> defaultLayoutName() override {
    return controller_->layouts().defaultLayoutName();
  }
  bool setLayout(const std::string &name) override {
    return controller_->layouts().setLayout(name);
  }
  std::optional<std::vector<DSDocumentError>> documentErrors() const override {
    return controller_->documentErrors();
  }
  std::optional<std::string> openFailureText() const override {
    return controller_->openFailureText();
  }
  uint32_t getDocumentType() const override { return controller_->getDocumentType(); }
  double documentVersion() const override { return controller_->documentVersion(); }
  std::shared_ptr<DSDocumentSession> session() const override { return controller_->session(); }
  VKCGRect pageRectForPage(uint32_t page) const override {
    return controller_->pageRectForPage(page);
  }
  VKCGRect pageViewForPage(uint32_t page) const override {
    return controller_->pageViewForPage(page);
  }
  std::vector<uint8_t> pdfDataForPage(uint32_t page) override {
    return controller_->pdfDataForPage(page);
  }
  std::optional<ardix::platform::BitmapImage> imagePreviewForPage(uint32_t page) override {
    return controller_->imagePreviewForPage(page);
  }
  std::optional<ardix::platform::BitmapImage> thumbnailForPage(uint32_t page,
                                                               double maxSide) override {
    const VKCGRect rect = controller_->pageRectForPage(page);
    // A 600 by 800 page with maxSide 400 is scaled by 400 / 800 = 0.5; with maxSide 1600 the ratio
    // 2 is capped at 1. A zero rectangle takes scale 1, which avoids dividing by zero.
    const double longest = std::max(rect.width, rect.height);
    // Never larger than one pixel per point.
    const double scale = longest > 0 ? std::min(1.0, maxSide / longest) : 1.0;
    return controller_->imagePreviewForPage(page, scale);
  }
  std::optional<DSPrintOperation> printOperation() override {
    return controller_->printOperation();
  }

 private:
  VKRef<DSDocumentViewController> controller_;
};

}  // namespace

std::shared_ptr<PreviewDriver> makeDSPreviewDriver(
    const std::string &path, std::shared_ptr<DSDocumentViewControllerDelegate> delegate) {
  VKRef<DSDocumentViewController> controller =
      DSDocumentViewController::initWithFilePath(path, std::move(delegate));
  // The wrapper's constructor calls through the controller, so a null one must stop here; the
  // caller gets a null driver.
  if (!controller) return nullptr;
  return std::make_shared<DSPreviewDriver>(std::move(controller));
}
