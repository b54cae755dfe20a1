#include "platform/dispatch/DetachedThreads.h"

#include <system_error>
#include <thread>

namespace ardix::platform {

int32_t StartDetachedThreads(int32_t count, const std::function<void()> &work) {
  int32_t started = 0;
  for (; started < count; ++started) {
    try {
      std::thread(work).detach();
    } catch (const std::system_error &) {
      break;
    }
  }
  return started;
}

}  // namespace ardix::platform
