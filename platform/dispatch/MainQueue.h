#pragma once

// The main queue: work that must run on the main thread (views, platform
// text objects, page images), handed over from any thread.
//
// A program with an event loop attaches a loop adapter; work posted from
// another thread is queued, the adapter is woken, and the loop runs it by
// calling drain() on the main thread. Without a loop (command-line programs,
// most tests) work runs inline on the calling thread. A headless program can
// attach a plain adapter and call pump() itself.
//
// A synchronous hop never waits without a way out: detaching the loop or
// shutting the queue down answers every waiting caller whose work has not
// started with notRun.

#include <chrono>
#include <functional>
#include <optional>

namespace ardix::platform {

enum class MainQueueResult { ran, notRun };

// What an event loop gives the queue: a way to be woken from any thread.
class MainLoopAdapter {
 public:
  virtual ~MainLoopAdapter() = default;
  // Work was queued: arrange for drain() to run soon on the main thread.
  // Called from any thread with the queue's lock held, so it must return
  // quickly and must not call into the queue.
  virtual void wakeUp() = 0;
  // Delayed work was queued: arrange for drain() to run once `delay` has
  // passed. The same rules as wakeUp; a loop that pumps by itself needs
  // nothing.
  virtual void wakeUpAfter(std::chrono::milliseconds delay) { (void)delay; }
};

// An adapter for a loop that calls pump() itself.
class PlainMainLoop : public MainLoopAdapter {
 public:
  void wakeUp() override {}
};

namespace MainQueue {

// The main thread is the one that started the program (the first thread to
// run static initialisation), unless setMainThread names another.
bool isMainThread();
// Makes the calling thread the main thread.
void setMainThread();

// Inline on the main thread, or when no loop is attached; otherwise queued
// for the main thread while the caller waits. notRun when the loop was
// detached or the queue shut down before the work started, and after
// shutdown when called from another thread.
MainQueueResult runSync(const std::function<void()> &work);
// Queued for the main thread when a loop is attached; inline otherwise.
// Dropped after shutdown.
void runAsync(std::function<void()> work);

// Queued for the main thread to run once `delay` has passed (at once for
// no delay), whether or not a loop is attached: it runs in the first drain
// or pump after it is due. Dropped after shutdown.
void runAfter(std::chrono::milliseconds delay, std::function<void()> work);
// How long until the earliest delayed work is due (0 when it is); none
// when there is none.
std::optional<std::chrono::milliseconds> nextDelayedDue();

// From now on work from other threads goes to this loop. Work queued before
// is kept. A second attach replaces the first adapter.
void attach(MainLoopAdapter *adapter);
// Detaches the loop: queued synchronous work is answered notRun, queued
// asynchronous and delayed work stays for a later attach or pump.
void detach();
bool isAttached();

// Runs the work queued so far and the delayed work that is due (main thread
// only; 0 elsewhere) and returns how many pieces ran. drain is what a loop
// adapter calls.
int drain();
// Like drain, but stops once the work has run for `budget` (at least one
// piece runs): what is left stays queued, in order, for the next call. A
// loop drains in slices so that its other sources (input, drawing, D-Bus)
// get their turn between pieces of a long queue.
int drainFor(std::chrono::steady_clock::duration budget);
// Whether work is queued to run now (delayed work not yet due excluded).
bool hasQueuedWork();
// Like drain, but first waits up to timeout for work to arrive or delayed
// work to fall due.
int pump(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

// Ends the queue for good: waiting callers get notRun, queued work is
// dropped, the loop is detached. reset() (tests) opens it again.
void shutdown();
bool isShutDown();
void reset();

}  // namespace MainQueue

}  // namespace ardix::platform
