/*
 * Turns GIO file monitor signals for one path into calls of a handler. The factory makes the
 * monitor on a shared thread and connects it to a state block that the observer and the signal
 * closure own jointly. The thread's loop delivers each change to a filter, which compares event
 * type and path and then runs the handler on that same thread. Destroying the observer first marks
 * the state inactive and then takes the monitor apart on the monitor thread.
 */
#include "app/gtk/headless/GioURLObserver.h"

#include <gio/gio.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace desktop {

namespace {

// The thread the monitors belong to: their events are dispatched by its
// loop. Made on first use; stopped at exit.
class MonitorThread {
 public:
  static MonitorThread &shared() {
    static MonitorThread thread;
    return thread;
  }

  // Runs work on the monitor thread and waits for it (inline when called
  // there).
  void runSync(const std::function<void()> &work) {
    // A handler that releases its own observer arrives here on the monitor thread; queueing the
    // work and waiting would then block the loop that has to run it.
    if (std::this_thread::get_id() == thread_.get_id()) {
      work();
      return;
    }
    struct Call {
      const std::function<void()> *work;
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
    } call{&work, {}, {}, false};
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto *pending = static_cast<Call *>(data);
          (*pending->work)();
          // Notifying under the lock keeps the waiter from returning, and so destroying the call
          // on its stack, before notify_all is done.
          std::lock_guard lock(pending->mutex);
          pending->finished = true;
          pending->done.notify_all();
          return G_SOURCE_REMOVE;
        },
        &call);
    std::unique_lock lock(call.mutex);
    call.done.wait(lock, [&] { return call.finished; });
  }

 private:
  MonitorThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
      // A monitor delivers its events to the context that was the thread default when it was made,
      // so this comes before any work runs.
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~MonitorThread() {
    g_main_loop_quit(loop_);
    g_main_context_wakeup(context_);
    // The thread uses the loop and the context until it ends, so both are released only after the
    // join.
    if (thread_.joinable()) thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  GMainContext *context_;
  GMainLoop *loop_;
  std::thread thread_;
};

// What a monitor's signal reaches; shared so that a handler may release its
// own observer while it runs.
struct WatchState {
  std::mutex mutex;
  URLObserver::Handler handler;
  bool active = true;
  std::string path;
  URLObserver::Event event;
};

bool samePath(GFile *file, const std::string &path) {
  if (file == nullptr) return false;
  char *name = g_file_get_path(file);
  if (name == nullptr) return false;
  const bool same = path == name;
  g_free(name);
  return same;
}

void monitorChanged(GFileMonitor *, GFile *file, GFile *other, GFileMonitorEvent type,
                    gpointer data) {
  auto *state = static_cast<std::shared_ptr<WatchState> *>(data);
  WatchState &watch = **state;
  bool report = false;
  if (watch.event == URLObserver::Event::deleted) {
    report = (type == G_FILE_MONITOR_EVENT_DELETED || type == G_FILE_MONITOR_EVENT_MOVED_OUT) &&
             samePath(file, watch.path);
  } else {
    // A rename carries the old name in file and the new one in other: saved.tmp renamed onto the
    // watched watched.pdf matches through other.
    report = ((type == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT ||
               type == G_FILE_MONITOR_EVENT_MOVED_IN) &&
              samePath(file, watch.path)) ||
             (type == G_FILE_MONITOR_EVENT_RENAMED && samePath(other, watch.path));
  }
  if (!report) return;
  // The handler is copied and called outside the lock because it may destroy its observer, whose
  // destructor takes the same mutex.
  URLObserver::Handler handler;
  {
    std::lock_guard lock(watch.mutex);
    if (!watch.active) return;
    handler = watch.handler;
  }
  if (handler) handler();
}

class GioURLObserver : public URLObserver {
 public:
  GioURLObserver(GFileMonitor *monitor, std::shared_ptr<WatchState> state)
      : monitor_(monitor), state_(std::move(state)) {}
  ~GioURLObserver() override {
    {
      // A handler already past the active check still finishes: released from another thread, the
      // runSync below waits behind it, so the caller must hold no lock that handler needs.
      std::lock_guard lock(state_->mutex);
      state_->active = false;
    }
    GFileMonitor *monitor = monitor_;
    // The monitor goes on its own thread, so that no event is being
    // dispatched while it is taken apart.
    MonitorThread::shared().runSync([monitor] {
      g_file_monitor_cancel(monitor);
      g_object_unref(monitor);
    });
  }

 private:
  GFileMonitor *monitor_;
  std::shared_ptr<WatchState> state_;
};

}  // namespace

std::unique_ptr<URLObserver> makeGioURLObserver(const std::string &path, URLObserver::Event event,
                                                URLObserver::Handler handler) {
  if (!URLObserver::isReadable(path)) return nullptr;
  std::error_code error;
  // Events are matched by comparing path strings, so "docs/../a.pdf" opened from /home/u has to
  // become "/home/u/a.pdf". Symbolic links are not resolved.
  const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
  if (error) return nullptr;
  auto state = std::make_shared<WatchState>();
  state->handler = std::move(handler);
  state->path = absolute;
  state->event = event;
  GFileMonitor *monitor = nullptr;
  MonitorThread::shared().runSync([&] {
    GFile *file = g_file_new_for_path(absolute.c_str());
    // Without the moves flag GIO sends no renamed, moved-in or moved-out events, which the filter
    // relies on.
    monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor == nullptr) return;
    // The closure owns its own heap-held reference to the state, freed by the destroy callback.
    // Connecting within the same call on the monitor thread means no event can be dispatched
    // before the handler is in place.
    g_signal_connect_data(
        monitor, "changed", G_CALLBACK(monitorChanged), new std::shared_ptr<WatchState>(state),
        [](gpointer data, GClosure *) { delete static_cast<std::shared_ptr<WatchState> *>(data); },
        GConnectFlags(0));
  });
  if (monitor == nullptr) return nullptr;
  return std::make_unique<GioURLObserver>(monitor, std::move(state));
}

}  // namespace desktop
