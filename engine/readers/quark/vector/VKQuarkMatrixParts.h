#pragma once

// Splitting a text matrix of a vector picture into offset, scales, rotation,
// skew and flips, with values near whole numbers and right angles snapped,
// so that the preview writer can size the font it draws with.

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"

namespace vkReader {

struct VKQuarkMatrixParts {
  // Transformed corners: top-left, top-right, bottom-left, bottom-right.
  double corners[4][2] = {};
  double offsetX = 0;
  double offsetY = 0;
  double scaleX = 0;
  double scaleY = 0;
  double rotation = 0;  // degrees
  double skew = 0;      // degrees
  int32_t flipX = 0;
  int32_t flipY = 0;
  VKRect bounds;  // of the four corners
};

// Fills the corners and their bounds, then the decomposition with the
// rotation normalised.
void VKQuarkTransformRect(const VKRect &rect, const VKMatrix &matrix, VKQuarkMatrixParts *parts,
                          double tolerance);
// Offset (for the rectangle's left and top), scales, angles and flips.
void VKQuarkDecomposeMatrix(const VKMatrix &matrix, double left, double top, double tolerance,
                            VKQuarkMatrixParts *parts);
// Folds a single flip into the rotation (180 degrees) and brings the
// rotation into -180 ... 180.
void VKQuarkNormalizeRotation(VKQuarkMatrixParts *parts);
// The floor or ceiling of the value when it lies closer than the tolerance,
// else the value.
double VKQuarkSnapToInteger(double value, double tolerance);
// The angle in -180 ... 180, snapped to 0, 90, 180 or -90 within the
// tolerance.
double VKQuarkSnapAngle(double degrees, double tolerance);

}  // namespace vkReader
