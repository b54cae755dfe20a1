#pragma once

// The main-queue adapter of a GLib main loop (the GTK and GIO applications'
// loop): queued work wakes the loop through an idle source on its context,
// and delayed work through a timeout source; the loop drains the queue on
// the main thread, in slices of about 10 ms so that a long queue does not
// hold the loop's other sources back.

#include <atomic>

#include "platform/dispatch/MainQueue.h"

typedef struct _GMainContext GMainContext;

namespace ardix::platform {

class GLibMainLoop : public MainLoopAdapter {
 public:
  // The loop of `context`; null for GLib's default context.
  explicit GLibMainLoop(GMainContext *context = nullptr);
  // Detaches from the main queue when attached, and removes a wake-up not
  // yet dispatched.
  ~GLibMainLoop() override;
  GLibMainLoop(const GLibMainLoop &) = delete;
  GLibMainLoop &operator=(const GLibMainLoop &) = delete;

  void wakeUp() override;
  void wakeUpAfter(std::chrono::milliseconds delay) override;

 private:
  static int dispatch(void *self);
  static int dispatchTimer(void *self);

  GMainContext *context_;
  // A wake-up is waiting on the context: later ones need no source of their
  // own, since the drain runs everything queued by then.
  std::atomic<bool> pending_{false};
};

}  // namespace ardix::platform
