#pragma once

// A pointer event as the page views read it: where it happened, in the
// window (the root view's superview space) and in the receiving view, the
// modifier flags and the click count.

#include <cstdint>

#include "engine/foundation/geometry/VKPoint.h"

// Modifier flag bits. A host on a toolkit without a Command key reports its
// Control key as Command (bit 20).
enum DVEventModifier : uint64_t {
  kDVEventModifierShift = uint64_t{1} << 17,
  kDVEventModifierControl = uint64_t{1} << 18,
  kDVEventModifierOption = uint64_t{1} << 19,
  kDVEventModifierCommand = uint64_t{1} << 20,
};

struct DVEvent {
  VKPoint locationInWindow;
  VKPoint locationInView;
  uint64_t modifierFlags = 0;
  int32_t clickCount = 1;

  bool hasModifier(DVEventModifier modifier) const { return (modifierFlags & modifier) != 0; }
};
