#pragma once

// Threads of worker pools that live as long as the process: started once,
// detached, never joined.

#include <cstdint>
#include <functional>

namespace ardix::platform {

// Starts up to count threads, each running work; a thread the system
// refuses leaves fewer. How many started.
int32_t StartDetachedThreads(int32_t count, const std::function<void()> &work);

}  // namespace ardix::platform
