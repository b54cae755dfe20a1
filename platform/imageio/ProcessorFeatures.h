#pragma once

// What the processor can do beyond the build's baseline, for the few loops
// that pick a vector form at run time.

namespace ardix::platform {

#if defined(__x86_64__)
// Whether the processor shuffles bytes and multiply-adds them (SSSE3); asked
// once, when first needed: the processor's features may not be known yet
// while static objects are made.
inline bool ProcessorHasSSSE3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}
#endif

}  // namespace ardix::platform
