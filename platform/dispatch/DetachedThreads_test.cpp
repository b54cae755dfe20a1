#include "platform/dispatch/DetachedThreads.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using ardix::platform::ForkGeneration;
using ardix::platform::HelperThreads;

// Whether a task posted to the helpers runs within a few seconds.
bool helpersRunATask() {
  std::atomic<bool> ran{false};
  HelperThreads::shared().post([&] { ran = true; });
  for (int tries = 0; tries < 500 && !ran; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ran;
}

// A process forked after the helpers started holds them without their
// threads: it gets helpers of its own, and a posted task still runs.
TEST(HelperThreads, AForkedProcessGetsHelpersOfItsOwn) {
  if (HelperThreads::shared().count() == 0) GTEST_SKIP() << "one processor: no helpers";
  ASSERT_TRUE(helpersRunATask());
  const uint64_t before = ForkGeneration();
  HelperThreads *parentHelpers = &HelperThreads::shared();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool counted = ForkGeneration() == before + 1;
    const bool own = &HelperThreads::shared() != parentHelpers;
    _exit(counted && own && helpersRunATask() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ForkGeneration(), before) << "the parent's count stays";
  EXPECT_EQ(&HelperThreads::shared(), parentHelpers) << "the parent keeps its helpers";
}

}  // namespace
