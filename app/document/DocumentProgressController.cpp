#include "app/document/DocumentProgressController.h"

#include <utility>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/values/MainQueue.h"
#include "platform/dispatch/MainQueue.h"

DocumentProgressController::DocumentProgressController(DocumentViewController &owner)
    : owner_(owner) {}

DocumentProgressController::~DocumentProgressController() = default;

std::shared_ptr<CancelProgressProtocol> DocumentProgressController::cancelTarget() {
  // This part lives as long as the window's controller.
  return std::shared_ptr<CancelProgressProtocol>(owner_.shared_from_this(), this);
}

std::shared_ptr<ProgressViewController> DocumentProgressController::showProgress(
    const std::string &progressId, const std::optional<std::string> &text) {
  if (!ardix::platform::MainQueue::isMainThread()) {
    auto sheet = ProgressViewController::create(owner_.services().queue);
    sheet->setDelegate(std::weak_ptr<CancelProgressProtocol>(cancelTarget()));
    if (text) sheet->setProgressText(*text);
    std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
    owner_.queue().post([weak, progressId, text, sheet] {
      auto controller = weak.lock();
      if (!controller) return;
      DocumentProgressController &progress = controller->progress();
      if (progress.sheets_.count(progressId) == 0) progress.sheets_[progressId] = sheet;
      progress.showProgress(progressId, text);
    });
    return sheet;
  }
  std::shared_ptr<ProgressViewController> &sheet = sheets_[progressId];
  if (!sheet) {
    sheet = ProgressViewController::create(owner_.services().queue);
    sheet->setDelegate(std::weak_ptr<CancelProgressProtocol>(cancelTarget()));
  }
  std::shared_ptr<ProgressViewController> shown = sheet;
  // A sheet on screen already is not laid over the window (or counted)
  // twice; it takes the new text.
  if (shownSheets_.count(progressId) != 0) {
    if (text) shown->setProgressText(*text);
    return shown;
  }
  shownSheets_.insert(progressId);
  ui::DocumentWindow *window = owner_.window();
  if (window != nullptr && !owner_.isWindowClosed()) {
    std::weak_ptr<ProgressViewController> weakSheet = shown;
    shown->viewDidLoad(window->addProgressSheet(progressId, [weakSheet] {
      if (auto pressed = weakSheet.lock()) pressed->cancel();
    }));
  }
  if (text) shown->setProgressText(*text);
  ++progressCount_;
  return shown;
}

void DocumentProgressController::removeProgress(const std::string &progressId) {
  const auto found = sheets_.find(progressId);
  if (found == sheets_.end()) return;
  found->second->releaseView();
  sheets_.erase(found);
  shownSheets_.erase(progressId);
  ui::DocumentWindow *window = owner_.window();
  if (window != nullptr && !owner_.isWindowClosed()) window->removeProgressSheet(progressId);
  --progressCount_;
}

std::shared_ptr<ProgressViewController> DocumentProgressController::progressSheet(
    const std::string &progressId) const {
  const auto found = sheets_.find(progressId);
  return found == sheets_.end() ? nullptr : found->second;
}

void DocumentProgressController::removeAll() {
  ui::DocumentWindow *window = owner_.window();
  for (auto &entry : sheets_) {
    entry.second->releaseView();
    if (window != nullptr) window->removeProgressSheet(entry.first);
  }
  sheets_.clear();
  shownSheets_.clear();
  progressCount_ = 0;
}

void DocumentProgressController::releaseViews() {
  for (auto &entry : sheets_) entry.second->releaseView();
}

// Cancels the work the shown sheet belongs to rather than telling both the
// preview and the conversion to stop: an export's sheet cancels its
// conversion (an export starts from a document whose preview has finished),
// and any other sheet the preview (no conversion runs without an export's
// sheet).
void DocumentProgressController::cancelProgress() {
  if (owner_.exports().cancelExportProgress()) return;
  if (auto owner = owner_.document()) {
    if (auto driver = owner->dsDocumentViewController()) driver->cancelPreview();
  }
  doCancel_.store(true);
}

void DocumentProgressController::previewProgressUpdate(uint16_t percent, const char *text) {
  {
    std::lock_guard lock(pendingProgress_->mutex);
    // The reading phase fills at most 90 of the 100.
    pendingProgress_->value = percent * 0.9;
    if (text != nullptr) pendingProgress_->text = text;
    if (std::exchange(pendingProgress_->posted, true)) return;
  }
  showPendingProgress();
}

void DocumentProgressController::previewProgressUpdateText(const char *text) {
  if (text == nullptr) return;
  {
    std::lock_guard lock(pendingProgress_->mutex);
    pendingProgress_->text = text;
    if (std::exchange(pendingProgress_->posted, true)) return;
  }
  showPendingProgress();
}

void DocumentProgressController::showPendingProgress() {
  // One hop at a time carries the latest value and text: a reader that
  // reports faster than the main loop draws does not fill its queue (where
  // the first spread would wait behind the progress).
  std::shared_ptr<PendingProgress> pending = pendingProgress_;
  owner_.onMain([pending](DocumentViewController &controller) {
    std::optional<double> value;
    std::optional<std::string> text;
    {
      std::lock_guard lock(pending->mutex);
      value = std::exchange(pending->value, std::nullopt);
      text = std::exchange(pending->text, std::nullopt);
      pending->posted = false;
    }
    auto sheet = controller.progress().progressSheet(DocumentViewController::kDocumentProcessing);
    if (!sheet) return;
    if (value) sheet->setProgressValue(*value);
    if (text) sheet->setProgressText(*text);
  });
}
