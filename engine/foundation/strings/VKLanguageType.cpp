/*
 * Holds one process-wide number; relaxed order is enough because it guards no other data.
 */
#include "engine/foundation/strings/VKLanguageType.h"

#include <atomic>

namespace {
std::atomic<int32_t> languageType{kVKLanguageTypeUnset};
}  // namespace

int32_t VKLanguageType() { return languageType.load(std::memory_order_relaxed); }

void VKSetLanguageType(int32_t value) { languageType.store(value, std::memory_order_relaxed); }
