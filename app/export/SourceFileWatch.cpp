// The answer of a document window to changes of its source file: a written
// file asks whether to reopen the document, a deleted one whether to close
// it. A delete is checked again after one and two seconds (two timers, the
// main loop keeps running), since an editor that saves by replacing the
// file deletes it first. The question waits until a window of the
// application has the focus; a newer one replaces a waiting one. The
// check box "do not ask again" silences both for good (onboarding store).

#include <filesystem>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/shell/Alerts.h"
#include "app/shell/AppDelegate.h"
#include "app/ui/UILog.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"

namespace {

bool fileExists(const std::string &path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

bool DocumentViewController::applicationIsActive() const {
  if (services_.applicationIsActive) return services_.applicationIsActive();
  return ui::current().isApplicationActive();
}

void DocumentViewController::sourceFileChanged(bool deleted) {
  if (!ardix::platform::MainQueue::isMainThread()) {
    onMain(
        [deleted](DocumentViewController &controller) { controller.sourceFileChanged(deleted); });
    return;
  }
  auto owner = document();
  if (!owner || owner->path().empty() || windowClosed_) return;
  if (!deleted) {
    askFileChanged(false);
    return;
  }
  deleteSourceCheck(2, [weak = weak_from_this()](bool gone) {
    if (auto controller = weak.lock()) controller->askFileChanged(gone);
  });
}

void DocumentViewController::deleteSourceCheck(int remaining, std::function<void(bool)> done) {
  auto owner = document();
  if (!owner) return;
  if (fileExists(owner->path()) || remaining == 0) {
    done(!fileExists(owner->path()));
    return;
  }
  onMainAfter(1.0, [remaining, done](DocumentViewController &controller) {
    controller.deleteSourceCheck(remaining - 1, done);
  });
}

void DocumentViewController::askFileChanged(bool deleted) {
  auto owner = document();
  if (!owner || windowClosed_) return;
  const std::string title = deleted ? "File Deleted" : "File Modified";
  const std::string informative =
      deleted ? "The File has been Deleted! Would you like to Close the Document?"
              : "The File has been Modified! Would you like to Re-Open the Document?";
  const std::string path = owner->path();
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  alertBlock_ = [weak, title, informative, path, deleted] {
    if (auto controller = weak.lock()) {
      controller->showFileChangedAlert(title, informative, path, deleted);
    }
  };
  ui::log("fileChangedQuestion",
          {{"path", path}, {"deleted", deleted}, {"waiting", !applicationIsActive()}});
  if (applicationIsActive()) runAlertBlock();
}

void DocumentViewController::runAlertBlock() {
  std::function<void()> block = std::move(alertBlock_);
  alertBlock_ = nullptr;
  if (block) block();
}

bool DocumentViewController::hasAlertBlock() const { return static_cast<bool>(alertBlock_); }

void DocumentViewController::showFileChangedAlert(const std::string &title,
                                                  const std::string &informative,
                                                  const std::string &fileUrl, bool deleted) {
  if (UserDefaults::onboarding().boolForKey("suppressFileModifiedAlert")) return;
  if (!window_ || windowClosed_) return;
  ui::Alert alert;
  alert.style = ui::AlertStyle::informational;
  alert.message = title;
  alert.informative = informative;
  alert.showsSuppressionButton = true;
  alert.buttons = {"Continue", "Cancel"};
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  ui::current().beginSheet(alert, window_->id(), [weak, fileUrl, deleted](ui::AlertAnswer answer) {
    if (answer.suppressed) UserDefaults::onboarding().set("suppressFileModifiedAlert", true);
    if (answer.response != ui::kFirstButton) return;
    if (auto controller = weak.lock()) controller->closeDocument();
    if (deleted) return;
    if (!AppDelegate::shared().openFile(fileUrl)) {
      showAlert(ui::AlertStyle::warning, "Error Opening the File",
                formatText("There was an error attempting to Open the File %@.", {fileUrl}));
    }
  });
}
