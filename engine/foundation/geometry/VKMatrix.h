#pragma once

#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"

// An affine matrix. A point maps as x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct VKMatrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;
};

void VKMatrixSetIdentity(VKMatrix *matrix);
// A matrix of six zeros becomes the identity; any other stays.
void VKMatrixNormalize(VKMatrix *matrix);
// True when the six values are exactly 1 0 0 1 0 0.
bool VKMatrixIsIdentity(const VKMatrix *matrix);
bool VKTransformIsIdentity(const VKMatrix *matrix);
// out = outer after inner (inner applied first); out may be either operand.
void VKMatrixConcat(const VKMatrix *outer, const VKMatrix *inner, VKMatrix *out);
void VKMatrixApplyToPoint(const VKMatrix *matrix, VKPoint *point);
// Maps the point back through the matrix; false (point unchanged) when the
// matrix cannot be inverted.
bool VKMatrixApplyInverseToPoint(const VKMatrix *matrix, VKPoint *point);
// Maps (left, top) and (right, bottom) back onto the same sides; with reorder
// the sides are then swapped where top > bottom or left > right.
void VKMatrixApplyToRect(const VKMatrix *matrix, VKRect *rect, bool reorder);
// Maps the anchor and both direction points (the PDF reader's curve-point
// mapping, VKMatrixApplyToCurvePoint).
void VKMatrixApplyToPathPoint(const VKMatrix *matrix, VKPathPoint *pathPoint);
