/*
 * Keeps one process-wide set of limits behind a mutex, read and replaced whole, so a change leaves
 * copies already handed out as they were.
 */
#include "engine/readers/idml/VKIDMLReadLimits.h"

#include <mutex>

namespace {

std::mutex &defaultsMutex() {
  static std::mutex mutex;
  return mutex;
}

VKIDMLReadLimits &defaults() {
  static VKIDMLReadLimits limits;
  return limits;
}

}  // namespace

VKIDMLReadLimits VKIDMLDefaultReadLimits() {
  std::lock_guard<std::mutex> lock(defaultsMutex());
  return defaults();
}

void VKIDMLSetDefaultReadLimits(const VKIDMLReadLimits &limits) {
  std::lock_guard<std::mutex> lock(defaultsMutex());
  defaults() = limits;
}
