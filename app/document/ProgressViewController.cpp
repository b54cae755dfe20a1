/*
 * Holds a progress sheet's values under a mutex and carries changes to its view. A setter stores
 * its value, drops the lock and calls update, which reaches apply directly or through the queue;
 * apply reads the stored value again. The lock must be gone before update, since apply takes the
 * same non-recursive mutex. The view pointer has no lock and relies on staying on the main thread.
 */
#include "app/document/ProgressViewController.h"

#include "app/values/MainQueue.h"
#include "platform/dispatch/MainQueue.h"

// The constructor is private, which rules out make_shared; shared ownership is needed because
// update takes a weak pointer to the sheet.
std::shared_ptr<ProgressViewController> ProgressViewController::create(MainQueue *queue) {
  return std::shared_ptr<ProgressViewController>(new ProgressViewController(queue));
}

void ProgressViewController::viewDidLoad(std::unique_ptr<ui::ProgressSheetView> view) {
  view_ = std::move(view);
  if (view_) view_->setText(progressText());
}

// Updates still queued find no view in apply and return.
void ProgressViewController::releaseView() { view_.reset(); }

void ProgressViewController::setProgressValue(double percent) {
  {
    std::lock_guard lock(mutex_);
    progressValue_ = percent;
  }
  update(Field::value);
}

void ProgressViewController::setProgressText(const std::string &text) {
  bool frozen;
  {
    std::lock_guard lock(mutex_);
    progressText_ = text;
    // Read under the same lock as the store, so text and press are seen together. The new text is
    // kept even when frozen, and progressText() returns it.
    frozen = canceling_;
  }
  // After a press the label keeps "Canceling…".
  if (!frozen) update(Field::text);
}

void ProgressViewController::setCanCancel(bool canCancel) {
  {
    std::lock_guard lock(mutex_);
    canCancel_ = canCancel;
  }
  update(Field::canCancel);
}

void ProgressViewController::setButtonText(const std::string &text) {
  {
    std::lock_guard lock(mutex_);
    buttonText_ = text;
  }
  update(Field::buttonText);
}

double ProgressViewController::progressValue() const {
  std::lock_guard lock(mutex_);
  return progressValue_;
}

std::string ProgressViewController::progressText() const {
  std::lock_guard lock(mutex_);
  return progressText_;
}

bool ProgressViewController::canCancel() const {
  std::lock_guard lock(mutex_);
  return canCancel_;
}

std::string ProgressViewController::buttonText() const {
  std::lock_guard lock(mutex_);
  return buttonText_;
}

bool ProgressViewController::canceling() const {
  std::lock_guard lock(mutex_);
  return canceling_;
}

void ProgressViewController::setDelegate(std::weak_ptr<CancelProgressProtocol> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

void ProgressViewController::cancel() {
  std::weak_ptr<CancelProgressProtocol> delegate;
  {
    std::lock_guard lock(mutex_);
    canceling_ = true;
    // Copied so that cancelProgress runs without the lock; a delegate that calls a setter or
    // getter of this sheet would otherwise deadlock.
    delegate = delegate_;
  }
  if (view_) {
    view_->setText("Canceling\u2026");
    view_->setButtonEnabled(false);
  }
  if (auto target = delegate.lock()) target->cancelProgress();
}

void ProgressViewController::update(Field field) {
  if (ardix::platform::MainQueue::isMainThread()) {
    apply(field);
    return;
  }
  // Queued work must not keep a removed sheet alive; if it has gone, the post does nothing.
  std::weak_ptr<ProgressViewController> weak = weak_from_this();
  MainQueue &queue = queue_ != nullptr ? *queue_ : MainQueue::shared();
  queue.post([weak, field] {
    if (auto sheet = weak.lock()) sheet->apply(field);
  });
}

// If a worker sets 10, 20 and 30 before the main loop turns, three posts run and each shows 30.
void ProgressViewController::apply(Field field) {
  if (!view_) return;
  switch (field) {
    case Field::value:
      view_->setValue(progressValue());
      break;
    case Field::text: {
      std::string text;
      {
        std::lock_guard lock(mutex_);
        // Work queued before a press shows the frozen label, not the text:
        // an update that was on its way when the user pressed Cancel would
        // otherwise put the worker's text back over "Canceling…".
        text = canceling_ ? std::string("Canceling\u2026") : progressText_;
      }
      view_->setText(text);
      break;
    }
    case Field::canCancel: {
      bool enabled;
      {
        std::lock_guard lock(mutex_);
        // There is no way back from a press.
        enabled = canCancel_ && !canceling_;
      }
      view_->setButtonEnabled(enabled);
      break;
    }
    case Field::buttonText:
      view_->setButtonTitle(buttonText());
      break;
  }
}
