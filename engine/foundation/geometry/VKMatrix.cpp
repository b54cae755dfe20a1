/*
 * Applies affine matrices to points, rectangles and path points, with x' = a*x + c*y + tx and y' =
 * b*x + d*y + ty. Rectangles and path points are mapped through VKMatrixApplyToPoint, and both are
 * skipped when the matrix is exactly the identity.
 */
#include "engine/foundation/geometry/VKMatrix.h"

#include <cmath>

#include <utility>

void VKMatrixSetIdentity(VKMatrix *matrix) { *matrix = VKMatrix{}; }

void VKMatrixNormalize(VKMatrix *matrix) {
  if (matrix->a == 0 && matrix->b == 0 && matrix->c == 0 && matrix->d == 0 && matrix->tx == 0 &&
      matrix->ty == 0) {
    VKMatrixSetIdentity(matrix);
  }
}

bool VKMatrixIsIdentity(const VKMatrix *matrix) {
  return matrix->a == 1 && matrix->b == 0 && matrix->c == 0 && matrix->d == 1 && matrix->tx == 0 &&
         matrix->ty == 0;
}

bool VKTransformIsIdentity(const VKMatrix *matrix) { return VKMatrixIsIdentity(matrix); }

// The result applies inner first, then outer: moving by 10 and then doubling gives tx = 10 * 2 =
// 20, so x = 1 goes to 22. It is built in a local, so out may be one of the inputs.
void VKMatrixConcat(const VKMatrix *outer, const VKMatrix *inner, VKMatrix *out) {
  const VKMatrix result{
      inner->a * outer->a + inner->b * outer->c,
      inner->a * outer->b + inner->b * outer->d,
      inner->c * outer->a + inner->d * outer->c,
      inner->c * outer->b + inner->d * outer->d,
      inner->tx * outer->a + inner->ty * outer->c + outer->tx,
      inner->tx * outer->b + inner->ty * outer->d + outer->ty,
  };
  *out = result;
}

void VKMatrixApplyToPoint(const VKMatrix *matrix, VKPoint *point) {
  // Both coordinates are saved first, because y' still needs the old x after point->x is
  // overwritten.
  const double x = point->x;
  const double y = point->y;
  point->x = matrix->a * x + matrix->c * y + matrix->tx;
  point->y = matrix->b * x + matrix->d * y + matrix->ty;
}

bool VKMatrixApplyInverseToPoint(const VKMatrix *matrix, VKPoint *point) {
  const double determinant = matrix->a * matrix->d - matrix->b * matrix->c;
  // Without a usable determinant there is no inverse to apply; the point is left unchanged.
  if (determinant == 0 || !std::isfinite(determinant)) return false;
  // Undoes the translation before the linear part: with a = d = 2 and tx = 10, x = 14 becomes 4,
  // then 2 * 4 / 4 = 2.
  const double x = point->x - matrix->tx;
  const double y = point->y - matrix->ty;
  point->x = (matrix->d * x - matrix->c * y) / determinant;
  point->y = (matrix->a * y - matrix->b * x) / determinant;
  return true;
}

void VKMatrixApplyToRect(const VKMatrix *matrix, VKRect *rect, bool reorder) {
  if (VKMatrixIsIdentity(matrix)) return;
  VKPoint topLeft{rect->left, rect->top};
  VKPoint bottomRight{rect->right, rect->bottom};
  VKMatrixApplyToPoint(matrix, &topLeft);
  VKMatrixApplyToPoint(matrix, &bottomRight);
  *rect = VKRect{topLeft.y, topLeft.x, bottomRight.y, bottomRight.x};
  if (!reorder) return;
  // A mirroring matrix reverses edges: with d = -1, top 2 and bottom 6 become -2 and -6, and the
  // swap restores top <= bottom. Callers that pass reorder as false see the reversed edges.
  if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
  if (rect->left > rect->right) std::swap(rect->left, rect->right);
}

void VKMatrixApplyToPathPoint(const VKMatrix *matrix, VKPathPoint *pathPoint) {
  if (VKMatrixIsIdentity(matrix)) return;
  // The direction points take the translation too, so they are positions and not offsets from the
  // anchor.
  VKMatrixApplyToPoint(matrix, &pathPoint->leftDirection);
  VKMatrixApplyToPoint(matrix, &pathPoint->anchor);
  VKMatrixApplyToPoint(matrix, &pathPoint->rightDirection);
}
