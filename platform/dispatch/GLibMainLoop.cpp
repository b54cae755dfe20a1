#include "platform/dispatch/GLibMainLoop.h"

#include <glib.h>

namespace ardix::platform {

namespace {

// One turn of the loop runs queued work for about this long; the rest waits
// for the next turn, after the loop's other sources.
constexpr std::chrono::milliseconds kDrainSlice(10);

}  // namespace

GLibMainLoop::GLibMainLoop(GMainContext *context)
    : context_(context != nullptr ? g_main_context_ref(context)
                                  : g_main_context_ref(g_main_context_default())) {}

GLibMainLoop::~GLibMainLoop() {
  // Once detached no thread wakes this adapter, so the sources that name it
  // can be removed safely.
  if (MainQueue::isAttached()) MainQueue::detach();
  while (GSource *source = g_main_context_find_source_by_user_data(context_, this)) {
    g_source_destroy(source);
  }
  g_main_context_unref(context_);
}

void GLibMainLoop::wakeUp() {
  if (pending_.exchange(true)) return;
  GSource *source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&GLibMainLoop::dispatch), this,
                        nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

void GLibMainLoop::wakeUpAfter(std::chrono::milliseconds delay) {
  GSource *source = g_timeout_source_new(static_cast<guint>(delay.count()));
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&GLibMainLoop::dispatchTimer), this,
                        nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

int GLibMainLoop::dispatchTimer(void *self) {
  MainQueue::drainFor(kDrainSlice);
  if (MainQueue::hasQueuedWork()) static_cast<GLibMainLoop *>(self)->wakeUp();
  // Delayed work still waiting (queued while this timer ran, or a timer
  // that came a little early) gets a timer of its own.
  if (const auto next = MainQueue::nextDelayedDue()) {
    static_cast<GLibMainLoop *>(self)->wakeUpAfter(*next);
  }
  return G_SOURCE_REMOVE;
}

int GLibMainLoop::dispatch(void *self) {
  // Cleared first: work queued during the drain wakes the loop again.
  static_cast<GLibMainLoop *>(self)->pending_.store(false);
  MainQueue::drainFor(kDrainSlice);
  if (MainQueue::hasQueuedWork()) static_cast<GLibMainLoop *>(self)->wakeUp();
  return G_SOURCE_REMOVE;
}

}  // namespace ardix::platform
