#include "engine/model/VKGlyphEditorAnswer.h"

void VKGlyphEditorAnswer::answer(bool didEdit, bool didCancel) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waiting_.load()) return;
    didEdit_ = didEdit;
    didCancel_ = didCancel;
    waiting_.store(false);
  }
  condition_.notify_all();
}

void VKGlyphEditorAnswer::cancel() { answer(false, true); }

void VKGlyphEditorAnswer::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  condition_.wait(lock, [this] { return !waiting_.load(); });
}
