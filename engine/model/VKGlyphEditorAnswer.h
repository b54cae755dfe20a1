#pragma once

// The answer of the glyph editor to a reading thread that waits for it. The
// state is shared (std::shared_ptr) between the reading thread and the
// editor on the main thread, so that neither side points into the other's
// stack frame: whichever side goes first, the other still holds a live
// state.
//
// The reading thread hands the state to the preview delegate, which only
// puts the editor on screen and returns; the reading thread then polls the
// wait flag every 100 ms (waitPolling), never blocking on the main thread.
// The editor writes didEdit while the user types and, on Save or Cancel,
// didCancel and then clears the wait flag (release order; the reader reads
// it with acquire order and then sees the other two as written). Closing
// the window or quitting cancels: didCancel is set and the wait cleared.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class VKGlyphEditorAnswer {
 public:
  static std::shared_ptr<VKGlyphEditorAnswer> make() {
    return std::make_shared<VKGlyphEditorAnswer>();
  }

  // A substitute was changed (ignored once answered).
  void setDidEdit(bool didEdit);
  // The user's decision: didEdit and didCancel are stored, then the wait
  // ends. Only the first answer or cancel counts.
  void answer(bool didEdit, bool didCancel);
  // Save: didCancel false, the edits as they stand; then the wait ends.
  void save();
  // Ends the wait as cancelled (Cancel, a cancelled read, a closed window);
  // didEdit keeps what the editing left.
  void cancel();

  // True until answered (acquire order).
  bool waiting() const { return waitFlag_.load(std::memory_order_acquire); }
  bool didEdit() const { return didEdit_.load(std::memory_order_acquire); }
  bool didCancel() const { return didCancel_.load(std::memory_order_acquire); }

  // The reading thread's wait: checks the wait flag every interval until it
  // is clear. shouldCancel (may be empty) is asked at each check; when it
  // answers yes the wait ends as cancelled.
  void waitPolling(const std::function<bool()> &shouldCancel,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(100));

 private:
  std::atomic<bool> answered_{false};
  std::atomic<bool> waitFlag_{true};
  std::atomic<bool> didEdit_{false};
  std::atomic<bool> didCancel_{false};
};
