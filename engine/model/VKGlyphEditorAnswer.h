#pragma once

// The answer of the glyph editor to a reading thread that waits for it. The
// reading thread hands the answer to the preview delegate and waits; the
// application side answers once from any thread. Cancelling the read or
// closing the document wakes the waiting thread as well (cancel), so the
// wait never outlasts the editor or the document.

#include <atomic>
#include <condition_variable>
#include <mutex>

class VKGlyphEditorAnswer {
 public:
  // The user's decision; the first answer or cancel counts.
  void answer(bool didEdit, bool didCancel);
  // Ends the wait as cancelled (a cancelled read, a closed document).
  void cancel();
  // Blocks until answer or cancel was called.
  void wait();

  bool waiting() const { return waiting_.load(); }
  bool didEdit() const { return didEdit_; }
  bool didCancel() const { return didCancel_; }

 private:
  std::atomic<bool> waiting_{true};
  std::mutex mutex_;
  std::condition_variable condition_;
  bool didEdit_ = false;
  bool didCancel_ = false;
};
