/*
 * Splits an affine matrix into offset, scales, skew, rotation and flips, and maps a rectangle
 * through it. VKQuarkTransformRect runs the whole path: corners and bounds, then the
 * decomposition, then the normalising. That order matters, because normalising undoes half turns
 * that the decomposition adds together with its flip flags.
 */
#include "engine/readers/quark/vector/VKQuarkMatrixParts.h"

#include <algorithm>
#include <cmath>

namespace vkReader {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// With a tolerance of 0.001, 11.9995 gives 12 and 12.3 stays as it is.
double VKQuarkSnapToInteger(double value, double tolerance) {
  const double low = std::floor(value);
  if (std::fabs(value - low) < tolerance) return low;
  const double high = std::ceil(value);
  if (std::fabs(high - value) < tolerance) return high;
  return value;
}

double VKQuarkSnapAngle(double degrees, double tolerance) {
  // A matrix of a damaged file can give an infinite or undefined angle: it
  // counts as no turn. The remainder brings any finite angle into one turn
  // at once, where adding or taking 360 in steps would run for a huge one.
  if (!std::isfinite(degrees)) return 0;
  double angle = std::fmod(degrees, 360.0);
  if (angle < 0) angle += 360;
  // Adding 360 to a tiny negative angle can round to exactly 360.
  if (angle >= 360) angle -= 360;
  if (std::fabs(angle) < tolerance) return 0;
  if (std::fabs(angle - 90) < tolerance) return 90;
  if (std::fabs(angle - 180) < tolerance) return 180;
  if (std::fabs(angle - 270) < tolerance) return -90;
  return angle > 180 ? angle - 360 : angle;
}

void VKQuarkDecomposeMatrix(const VKMatrix &m, double left, double top, double tolerance,
                            VKQuarkMatrixParts *parts) {
  parts->flipX = 0;
  parts->flipY = 0;
  double r = 0;
  // Dividing by a nearly zero a is avoided: this is a quarter turn, its direction taken from the
  // sign of b.
  if (std::fabs(m.a) < tolerance) {
    r = m.b > 0 ? M_PI / 2 : -M_PI / 2;
  } else {
    // atan covers only -90 to 90 degrees, so a negative a or d adds or takes a half turn and sets
    // a flip.
    r = std::atan(m.b / m.a);
    if (m.a < 0) {
      r += M_PI;
      parts->flipX = 1;
    }
    if (m.d < 0) {
      parts->flipY = 1;
      if (m.a >= 0) r -= M_PI;
    }
  }
  // u is the determinant and v the dot product of the two axes, so v / u is the tangent of the
  // skew: a = 1, b = 0, c = 1, d = 1 gives 45 degrees.
  const double u = m.d * m.a - m.c * m.b;
  const double v = m.c * m.a + m.d * m.b;
  double s = 0;
  if (u == 0) {
    s = v > 0 ? M_PI / 2 : -M_PI / 2;
  } else {
    s = std::atan(v / u);
  }
  // The offset is how far the left top corner moves: scale 2 and tx 5 take x = 10 to 25, an offset
  // of 15.
  parts->offsetX = (m.a - 1) * left + m.c * top + m.tx;
  parts->offsetY = m.b * left + (m.d - 1) * top + m.ty;
  parts->scaleX = VKQuarkSnapToInteger(std::hypot(m.a, m.b), tolerance);
  parts->scaleY = VKQuarkSnapToInteger(std::hypot(m.c, m.d) * std::cos(s), tolerance);
  parts->skew = VKQuarkSnapAngle(s * kDegreesPerRadian, tolerance);
  parts->rotation = VKQuarkSnapAngle(r * kDegreesPerRadian, tolerance);
}

// Two flips equal the half turn already in the rotation, so a = d = -1 ends as 180 degrees without
// flips. A single flip keeps its flag and loses the half turn: a = -1, d = 1 ends as flipX with
// rotation 0.
void VKQuarkNormalizeRotation(VKQuarkMatrixParts *parts) {
  if (parts->flipX != 0 && parts->flipY != 0) {
    parts->flipX = 0;
    parts->flipY = 0;
  } else if (parts->flipX != 0 || parts->flipY != 0) {
    parts->rotation -= 180;
    if (parts->rotation < -360) parts->rotation += 360;
  }
  if (parts->rotation < -180) parts->rotation += 360;
  if (parts->rotation > 180) parts->rotation -= 360;
}

void VKQuarkTransformRect(const VKRect &rect, const VKMatrix &m, VKQuarkMatrixParts *parts,
                          double tolerance) {
  const double points[4][2] = {{rect.left, rect.top},
                               {rect.right, rect.top},
                               {rect.left, rect.bottom},
                               {rect.right, rect.bottom}};
  for (int i = 0; i < 4; ++i) {
    parts->corners[i][0] = m.a * points[i][0] + m.c * points[i][1] + m.tx;
    parts->corners[i][1] = m.b * points[i][0] + m.d * points[i][1] + m.ty;
  }
  parts->bounds.left = parts->bounds.right = parts->corners[0][0];
  parts->bounds.top = parts->bounds.bottom = parts->corners[0][1];
  for (int i = 1; i < 4; ++i) {
    parts->bounds.left = std::min(parts->bounds.left, parts->corners[i][0]);
    parts->bounds.right = std::max(parts->bounds.right, parts->corners[i][0]);
    parts->bounds.top = std::min(parts->bounds.top, parts->corners[i][1]);
    parts->bounds.bottom = std::max(parts->bounds.bottom, parts->corners[i][1]);
  }
  VKQuarkDecomposeMatrix(m, rect.left, rect.top, tolerance, parts);
  VKQuarkNormalizeRotation(parts);
}

}  // namespace vkReader
