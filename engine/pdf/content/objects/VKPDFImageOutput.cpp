/*
 * Frees the buffers an image output owns, and finds the shading parameter at a point of a stencil
 * mask. Axial shadings use a linear formula, radial ones solve a quadratic for the circle through
 * the point.
 */
#include "engine/pdf/content/objects/VKPDFImageOutput.h"

#include <algorithm>
#include <cmath>

// clipPaths is borrowed, so it is left alone here.
void VKPDFImageOutputRelease(VKPDFImageOutput *output) {
  VKReleaseAndNull(&output->data);
  VKReleaseAndNull(&output->row);
  VKReleaseAndNull(&output->previousRow);
  VKReleaseAndNull(&output->clipResource);
  VKReleaseAndNull(&output->lookup);
}

bool VKPDFStencilShadeAt(const VKPDFStencilShade &shade, double u, double v, double *t) {
  if (!shade.radial) {
    *t = std::clamp(shade.t0 + u * shade.tu + v * shade.tv, 0.0, 1.0);
    // Clamping turns infinities into 0 or 1, so only NaN fails.
    return std::isfinite(*t);
  }
  // The circle at s has its centre at c0 + s (c1 - c0) and radius
  // r0 + s (r1 - r0); it passes through p where
  // a s^2 - 2 b s + c = 0.
  const double *first = shade.circles[0];
  const double *second = shade.circles[1];
  const double px = shade.origin[0] + u * shade.uAxis[0] + v * shade.vAxis[0] - first[0];
  const double py = shade.origin[1] + u * shade.uAxis[1] + v * shade.vAxis[1] - first[1];
  const double cx = second[0] - first[0];
  const double cy = second[1] - first[1];
  const double dr = second[2] - first[2];
  const double a = cx * cx + cy * cy - dr * dr;
  const double b = px * cx + py * cy + first[2] * dr;
  const double c = px * px + py * py - first[2] * first[2];
  auto radius = [&](double s) { return first[2] + s * dr; };
  double s = 0;
  // The tolerance scales with the circles' size; identical circles also land here, with b 0.
  if (std::abs(a) <= 1e-12 * (cx * cx + cy * cy + dr * dr)) {
    // One circle touches the other: one root.
    if (b == 0) return false;
    s = c / (2 * b);
    if (radius(s) < 0) return false;
  } else {
    const double discriminant = b * b - a * c;
    // Negated so that NaN fails too.
    if (!(discriminant >= 0)) return false;
    const double root = std::sqrt(discriminant);
    // Dividing by a negative a swaps the roots' order. Concentric radii 0 and 1 at distance 0.5
    // give a = -1, roots -0.5 and 0.5, so t = 0.5.
    const double larger = std::max((b + root) / a, (b - root) / a);
    const double smaller = std::min((b + root) / a, (b - root) / a);
    if (radius(larger) >= 0) {
      s = larger;
    } else if (radius(smaller) >= 0) {
      s = smaller;
    } else {
      return false;
    }
  }
  if (!std::isfinite(s)) return false;
  *t = std::clamp(s, 0.0, 1.0);
  return true;
}
