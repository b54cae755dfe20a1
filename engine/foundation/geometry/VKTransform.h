#pragma once

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"

// Rotation, skew, scale and flips of rectangles about their centres, and the
// decomposition of a matrix into those parts. Angles are in degrees.

// What VKTransformRectCorners finds out about a rectangle under a matrix.
struct VKTransformedRect {
  // The source rectangle's corners, mapped.
  VKPoint topLeft;
  VKPoint topRight;
  VKPoint bottomLeft;
  VKPoint bottomRight;
  // How far the source's top-left corner moves.
  VKPoint translation;
  double scaleX = 0;
  double scaleY = 0;
  double rotation = 0;
  double skew = 0;
  int32_t horizontalFlip = 0;
  int32_t verticalFlip = 0;
  // Least and greatest x and y of the four mapped corners.
  VKRect bounds;
};

// Rotates (and skews) a point in place about the rectangle's centre.
void VKRotatePointAboutRectCenter(const VKRect *rect, VKPoint *point, double angle, double skew);
// The bounds of the rectangle's corners rotated by angle about its centre.
void VKRotatedRectBounds(const VKRect *rect, VKRect *out, double angle);
// The box spanned by two opposite corners, each first rotated by -angle about
// the box's centre; sides put in order.
void VKRectRotateBounds(const VKPoint *firstCorner, const VKPoint *oppositeCorner, double angle,
                        VKRect *out);
// The matrix that places a rectangle's content rotated, skewed, scaled and
// flipped about the rectangle's centre.
void VKMakeTransform(const VKRect *rect, VKMatrix *matrix, double rotation, double skew,
                     double scaleX, double scaleY, bool flipHorizontal, bool flipVertical);
// Maps the rectangle's corners and decomposes the matrix into translation,
// scales, rotation, skew and flips; scales and angles snap to whole values
// and quarter turns within tolerance. adjustForFlips folds a single flip into
// the rotation.
void VKTransformRectCorners(const VKRect *rect, const VKMatrix *matrix, double tolerance,
                            VKTransformedRect *out, bool adjustForFlips);
