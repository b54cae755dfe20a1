#pragma once

// Where an image is placed on the page: the current object's
// placement block, copied into image page-object records.

#include <cstdint>

#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"

// Bits of the placement's flips.
constexpr uint32_t kVKPDFImageFlipHorizontal = 1u << 0;
constexpr uint32_t kVKPDFImageFlipVertical = 1u << 1;

struct VKPDFImagePlacement {
  VKRect frame;        // the image frame in page space
  VKRect secondFrame;  // taken when an image record's bounds are empty
  VKPoint origin;
  double rotation;
  double skew;
  double shearOffset;
  double scaleX;
  double scaleY;
  double offsetX;
  double offsetY;
  double xResolution;
  double yResolution;
  uint32_t flipBits;
};
