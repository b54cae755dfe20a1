/*
 * Counts alerts and hands each to a replaceable handler, using two independent atomics.
 */
#include "platform/Beep.h"

#include <atomic>

namespace ardix::platform {

namespace {
std::atomic<int64_t> gBeepCount{0};
std::atomic<BeepHandler> gBeepHandler{nullptr};
}  // namespace

void Beep() {
  gBeepCount.fetch_add(1);
  // Loaded once, so a concurrent reset to null cannot fall between test and call.
  if (BeepHandler handler = gBeepHandler.load()) handler();
}

int64_t BeepCount() { return gBeepCount.load(); }

void SetBeepHandler(BeepHandler handler) { gBeepHandler.store(handler); }

}  // namespace ardix::platform
