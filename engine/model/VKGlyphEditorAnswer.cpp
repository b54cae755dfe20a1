/*
 * Settles the glyph editor's answer at most once and lets the reader poll for it. The atomic
 * exchange on answered_ picks the one caller that may store a decision, and clearing waitFlag_
 * last publishes the stores before it to the reader.
 */
#include "engine/model/VKGlyphEditorAnswer.h"

#include <thread>

void VKGlyphEditorAnswer::setDidEdit(bool didEdit) {
  if (!answered_.load(std::memory_order_acquire))
    didEdit_.store(didEdit, std::memory_order_release);
}

void VKGlyphEditorAnswer::answer(bool didEdit, bool didCancel) {
  if (answered_.exchange(true, std::memory_order_acq_rel)) return;
  didEdit_.store(didEdit, std::memory_order_release);
  didCancel_.store(didCancel, std::memory_order_release);
  waitFlag_.store(false, std::memory_order_release);
}

void VKGlyphEditorAnswer::save() {
  if (answered_.exchange(true, std::memory_order_acq_rel)) return;
  didCancel_.store(false, std::memory_order_release);
  waitFlag_.store(false, std::memory_order_release);
}

void VKGlyphEditorAnswer::cancel() {
  if (answered_.exchange(true, std::memory_order_acq_rel)) return;
  didCancel_.store(true, std::memory_order_release);
  waitFlag_.store(false, std::memory_order_release);
}

void VKGlyphEditorAnswer::waitPolling(const std::function<bool()> &shouldCancel,
                                      std::chrono::milliseconds interval) {
  while (waiting()) {
    // Calling an empty std::function throws, hence the test before the call.
    if (shouldCancel && shouldCancel()) {
      cancel();
      break;
    }
    // An answer can go unnoticed for about one interval.
    std::this_thread::sleep_for(interval);
  }
}
