/*
 * Rotates points and rectangles about a rectangle's centre, builds a matrix from rotation, skew,
 * scale and flips, and takes a matrix apart into such quantities. Both bounds routines and the
 * builder's translation go through the point rotation. Callers give and get degrees. A rotation of
 * 30 given to VKMakeTransform reads back from VKTransformRectCorners as -30, since their signs run
 * opposite ways.
 */
#include "engine/foundation/geometry/VKTransform.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "engine/foundation/geometry/VKTolerance.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Angles within this many degrees of 0 count as 0.
constexpr double kAngleSnap = 0.01745;
// Sines and cosines within this of 0 count as 0.
constexpr double kTrigonometrySnap = 0.00015;

// atan(numerator / denominator), with a zero denominator giving a quarter
// turn of the numerator's sign (a zero numerator counting as negative).
double angleOf(double numerator, double denominator) {
  if (denominator == 0) return numerator > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  return std::atan(numerator / denominator);
}

void includePoint(const VKPoint &point, VKRect *bounds) {
  bounds->top = std::min(bounds->top, point.y);
  bounds->left = std::min(bounds->left, point.x);
  bounds->bottom = std::max(bounds->bottom, point.y);
  bounds->right = std::max(bounds->right, point.x);
}

}  // namespace

void VKRotatePointAboutRectCenter(const VKRect *rect, VKPoint *point, double angle, double skew) {
  if (angle == 0 && skew == 0) return;
  const double rotation = VKDegreesToRadians(angle);
  const double slant = std::tan(VKDegreesToRadians(skew));
  const double centerX = rect->left + (rect->right - rect->left) / 2;
  const double centerY = rect->top + (rect->bottom - rect->top) / 2;

  // Skew moves a point sideways by half the height times the tangent, one way at or above the
  // centre and the other way below it.
  double shift = (centerY - rect->top) * slant;
  const double dy = centerY - point->y;
  if (dy < 0) shift = -shift;
  const double dx = centerX - point->x - shift;

  double distance = std::hypot(dx, dy);
  if (distance == 0) return;
  // angleOf gives opposite directions the same angle, so a negative distance marks points below
  // the centre. In a 10 by 10 rectangle at the origin, (5, 0) has distance 5 and phi 0, and an
  // angle of 90 takes it to (0, 5).
  if (dy < 0) distance = -distance;
  const double phi = angleOf(dx, dy);
  point->x = centerX - distance * std::sin(phi + rotation);
  point->y = centerY - distance * std::cos(phi + rotation);
}

void VKRotatedRectBounds(const VKRect *rect, VKRect *out, double angle) {
  // The copy keeps the centre fixed for all four corners even when out is the same rectangle.
  const VKRect source = *rect;
  VKPoint corners[4] = {{source.left, source.top},
                        {source.right, source.top},
                        {source.left, source.bottom},
                        {source.right, source.bottom}};
  VKRectInitEmpty(out);
  for (VKPoint &corner : corners) {
    VKRotatePointAboutRectCenter(&source, &corner, angle, 0);
    includePoint(corner, out);
  }
}

void VKRectRotateBounds(const VKPoint *firstCorner, const VKPoint *oppositeCorner, double angle,
                        VKRect *out) {
  const VKRect box{firstCorner->y, firstCorner->x, oppositeCorner->y, oppositeCorner->x};
  *out = box;
  if (angle != 0) {
    VKPoint first = *firstCorner;
    VKPoint opposite = *oppositeCorner;
    // Turning by -angle undoes the rotation; two opposite corners are then enough, because the
    // sides run along the axes again.
    VKRotatePointAboutRectCenter(&box, &first, -angle, 0);
    VKRotatePointAboutRectCenter(&box, &opposite, -angle, 0);
    *out = VKRect{first.y, first.x, opposite.y, opposite.x};
  }
  if (out->left > out->right) std::swap(out->left, out->right);
  if (out->top > out->bottom) std::swap(out->top, out->bottom);
}

void VKMakeTransform(const VKRect *rect, VKMatrix *matrix, double rotation, double skew,
                     double scaleX, double scaleY, bool flipHorizontal, bool flipVertical) {
  // The identity stands when there is nothing to do, and its zero tx or ty remains on the axis
  // that a single flip leaves unset.
  VKMatrixSetIdentity(matrix);
  rotation = VKSnapToZero(rotation, kAngleSnap);
  skew = VKSnapToZero(skew, kAngleSnap);
  if (rotation == 0 && skew == 0 && !flipHorizontal && !flipVertical && scaleX == 1 &&
      scaleY == 1) {
    return;
  }

  // The cosine of 90 degrees comes out near 6e-17; snapping makes it a true 0.
  const double cosine = VKSnapToZero(std::cos(VKDegreesToRadians(rotation)), kTrigonometrySnap);
  const double sine = VKSnapToZero(std::sin(VKDegreesToRadians(rotation)), kTrigonometrySnap);
  const double slant = std::tan(VKDegreesToRadians(skew));
  const VKMatrix rotate{cosine, -sine, sine, cosine, 0, 0};
  const VKMatrix shear{1, slant, slant, 1, 0, 0};
  VKMatrix product;
  VKMatrixConcat(&shear, &rotate, &product);

  // a and c feed x' and take scaleX, b and d feed y' and take scaleY, so scaling follows the
  // rotation.
  matrix->a = cosine * scaleX;
  matrix->b = -sine * scaleY;
  matrix->c = -product.b * scaleX;
  matrix->d = product.d * scaleY;
  if (flipHorizontal) matrix->a = -matrix->a;
  if (flipVertical) matrix->d = -matrix->d;

  VKPoint offset;
  // offset starts at (0, 0): the place a plain rotation takes the origin to is the translation
  // that keeps the rectangle's centre still.
  if (rotation != 0 || skew != 0) VKRotatePointAboutRectCenter(rect, &offset, rotation, skew);
  if (flipHorizontal && !flipVertical) {
    matrix->tx = offset.x;
  } else if (flipVertical && !flipHorizontal) {
    matrix->ty = offset.y;
  } else {
    matrix->tx = offset.x;
    matrix->ty = offset.y;
  }
}

void VKTransformRectCorners(const VKRect *rect, const VKMatrix *matrix, double tolerance,
                            VKTransformedRect *out, bool adjustForFlips) {
  const VKRect source = *rect;
  const VKMatrix m = *matrix;
  *out = VKTransformedRect{};
  out->topLeft = {source.left, source.top};
  out->topRight = {source.right, source.top};
  out->bottomLeft = {source.left, source.bottom};
  out->bottomRight = {source.right, source.bottom};
  VKRectInitEmpty(&out->bounds);
  for (VKPoint *corner : {&out->topLeft, &out->topRight, &out->bottomLeft, &out->bottomRight}) {
    VKMatrixApplyToPoint(&m, corner);
    includePoint(*corner, &out->bounds);
  }

  double theta = 0;
  // b / a is unusable with a near 0, so the sign of b picks the quarter turn.
  if (tolerance > std::fabs(m.a)) {
    theta = m.b > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  } else {
    theta = m.b == 0 ? 0 : std::atan(m.b / m.a);
    if (m.a < 0) {
      theta += std::numbers::pi;
      out->horizontalFlip = 1;
    }
    if (m.d < 0) {
      out->verticalFlip = 1;
      if (m.a >= 0) theta -= std::numbers::pi;
    }
  }
  // u is the dot product of the mapped axes and v the determinant, so sigma is 0 while the axes
  // stay perpendicular. For a, b, c, d of 1, 0, 1, 1 both are 1 and sigma is 45 degrees.
  const double u = m.c * m.a + m.d * m.b;
  const double v = m.d * m.a - m.c * m.b;
  const double sigma = angleOf(u, v);

  // How far the top-left corner moved: its image minus its source.
  out->translation = {(m.a - 1) * source.left + m.c * source.top + m.tx,
                      m.b * source.left + (m.d - 1) * source.top + m.ty};
  out->scaleX = VKSnapToWhole(std::hypot(m.a, m.b), tolerance);
  // The cosine turns the slanted length into a height: hypot(1, 1) times cos 45 gives 1.
  out->scaleY = VKSnapToWhole(std::hypot(m.c, m.d) * std::cos(sigma), tolerance);
  double rotation = VKNormalizeAngle(theta * kDegreesPerRadian, tolerance);
  out->skew = VKNormalizeAngle(sigma * kDegreesPerRadian, tolerance);

  rotation = VKSnapToZero(rotation, 1);
  if (adjustForFlips) {
    // Two flips equal half a turn, which theta already contains.
    if (out->horizontalFlip != 0 && out->verticalFlip != 0) {
      out->horizontalFlip = 0;
      out->verticalFlip = 0;
    } else if (out->horizontalFlip != 0 || out->verticalFlip != 0) {
      // A single flip also put half a turn into theta; taking it out leaves the mirror -1, 0, 0, 1
      // with rotation 0.
      rotation -= 180;
      if (rotation < -360) rotation += 360;
    }
    if (rotation < -180) rotation += 360;
    if (rotation > 180) rotation -= 360;
    // Removing 180 can bring the angle near 0 again: 179.5 becomes -0.5 and then 0.
    rotation = VKSnapToZero(rotation, 1);
  }
  out->rotation = rotation;
}
