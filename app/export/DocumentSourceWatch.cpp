/*
 * Turns a notice that the source file was written or deleted into a question sheet on the
 * document's window. The notice first moves to the main thread, a deletion is then confirmed by
 * repeated existence checks, and the question is kept as one block in alertBlock_. That block runs
 * at once in an active application and otherwise waits for runAlertBlock. Timers and sheet answers
 * hold the controller weakly or receive it as an argument, and reach the watch through it again.
 */
#include "app/export/DocumentSourceWatch.h"

#include <filesystem>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/shell/Alerts.h"
#include "app/shell/AppDelegate.h"
#include "app/ui/UILog.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"

namespace {

// The error_code overload does not throw; a query that fails reads as a missing file.
bool fileExists(const std::string &path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

DocumentSourceWatch::DocumentSourceWatch(DocumentViewController &owner) : owner_(owner) {}

bool DocumentSourceWatch::applicationIsActive() const {
  if (owner_.services().applicationIsActive) return owner_.services().applicationIsActive();
  return ui::current().isApplicationActive();
}

void DocumentSourceWatch::sourceFileChanged(bool deleted) {
  // The document and the stored block are touched on the main thread, so a call from elsewhere is
  // posted again with just its flag.
  if (!ardix::platform::MainQueue::isMainThread()) {
    owner_.onMain([deleted](DocumentViewController &controller) {
      controller.sourceWatch().sourceFileChanged(deleted);
    });
    return;
  }
  auto owner = owner_.document();
  if (!owner || owner->path().empty() || owner_.isWindowClosed()) return;
  if (!deleted) {
    askFileChanged(false);
    return;
  }
  // With 2 remaining, the file is looked for now, after one second and after two. The first
  // sighting ends the wait with gone false, so a file replaced by an editor's save leads to the
  // "File Modified" question.
  deleteSourceCheck(2, [weak = owner_.weak_from_this()](bool gone) {
    if (auto controller = weak.lock()) controller->sourceWatch().askFileChanged(gone);
  });
}

void DocumentSourceWatch::deleteSourceCheck(int remaining, std::function<void(bool)> done) {
  auto owner = owner_.document();
  // If the document goes away between two checks, done is not called and no question follows.
  if (!owner) return;
  if (fileExists(owner->path()) || remaining == 0) {
    done(!fileExists(owner->path()));
    return;
  }
  owner_.onMainAfter(1.0, [remaining, done](DocumentViewController &controller) {
    controller.sourceWatch().deleteSourceCheck(remaining - 1, done);
  });
}

void DocumentSourceWatch::askFileChanged(bool deleted) {
  auto owner = owner_.document();
  if (!owner || owner_.isWindowClosed()) return;
  const std::string title = deleted ? "File Deleted" : "File Modified";
  const std::string informative =
      deleted ? "The File has been Deleted! Would you like to Close the Document?"
              : "The File has been Modified! Would you like to Re-Open the Document?";
  // The path is copied here because the answer reopens it after closeDocument, when the document
  // can no longer be asked.
  const std::string path = owner->path();
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  alertBlock_ = [weak, title, informative, path, deleted] {
    if (auto controller = weak.lock()) {
      controller->sourceWatch().showFileChangedAlert(title, informative, path, deleted);
    }
  };
  ui::log("fileChangedQuestion",
          {{"path", path}, {"deleted", deleted}, {"waiting", !applicationIsActive()}});
  if (applicationIsActive()) runAlertBlock();
}

void DocumentSourceWatch::runAlertBlock() {
  // The member is emptied before the block runs, so a question stored while it runs is not wiped
  // afterwards.
  std::function<void()> block = std::move(alertBlock_);
  alertBlock_ = nullptr;
  if (block) block();
}

void DocumentSourceWatch::showFileChangedAlert(const std::string &title,
                                               const std::string &informative,
                                               const std::string &fileUrl, bool deleted) {
  // Tested when the sheet is due, so a suppression set while the question was waiting still
  // silences it.
  if (UserDefaults::onboarding().boolForKey("suppressFileModifiedAlert")) return;
  if (!owner_.window() || owner_.isWindowClosed()) return;
  ui::Alert alert;
  alert.style = ui::AlertStyle::informational;
  alert.message = title;
  alert.informative = informative;
  alert.showsSuppressionButton = true;
  alert.buttons = {"Continue", "Cancel"};
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  ui::current().beginSheet(
      alert, owner_.window()->id(), [weak, fileUrl, deleted](ui::AlertAnswer answer) {
        // The check box counts with either button, so it is stored before "Cancel" returns.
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
