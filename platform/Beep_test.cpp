/*
 * Checks that alerts count with or without a handler.
 */
#include "platform/Beep.h"

#include <gtest/gtest.h>

namespace {

// Global because the handler is a plain function pointer, so its lambda cannot capture.
int gHandlerCalls = 0;

TEST(Beep, CountsEveryAlertAndCallsTheInstalledHandler) {
  // The count is process-wide and has no reset, so only differences are compared.
  const int64_t before = ardix::platform::BeepCount();
  ardix::platform::Beep();
  EXPECT_EQ(ardix::platform::BeepCount(), before + 1);
  ardix::platform::SetBeepHandler([] { ++gHandlerCalls; });
  ardix::platform::Beep();
  ardix::platform::SetBeepHandler(nullptr);
  ardix::platform::Beep();
  EXPECT_EQ(gHandlerCalls, 1);
  EXPECT_EQ(ardix::platform::BeepCount(), before + 3);
}

}  // namespace
