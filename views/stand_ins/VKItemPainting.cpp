/*
 * Builds frame paths, measures them and paints them on a canvas. The item functions work from the
 * appearance's framePath, which must be set beforehand: without it the bounds stay empty and
 * nothing is painted. Filling and stroking share one sequence: save the state, apply the rotation
 * and offset, choose blend mode and colour, paint, restore. The gradient function only picks a
 * colour and passes it to one of those two. The rectangle and shadow helpers take no appearance
 * and snap their coordinates to pixel centres instead.
 */
#include "views/stand_ins/VKItemPainting.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts_colours/colours/VKColor.h"
#include "views/VKItemDrawing.h"

using ardix::platform::Canvas;
using ardix::platform::CanvasBlendMode;
using ardix::platform::CanvasBlendModeFromCode;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasLineCap;
using ardix::platform::CanvasLineJoin;
using ardix::platform::CanvasMatrix;
using ardix::platform::CanvasPath;
using ardix::platform::CanvasRect;

namespace {

// The circle's control-point distance for a quarter arc of radius 1.
constexpr double kArcHandle = 0.5522847498;

// Only the four linear terms come from the rotation matrix; the translation is entirely the
// caller's dx and dy.
CanvasMatrix drawingMatrix(const VKItemAppearance *appearance, double dx, double dy) {
  const VKMatrix &m = appearance->rotationMatrix;
  return {m.a, m.b, m.c, m.d, dx, dy};
}

bool isIdentity(const CanvasMatrix &m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0;
}

CanvasBlendMode itemBlendMode(const VKItemAppearance *appearance) {
  int32_t mode = appearance->blending[kVKBlendObject].blendMode;
  if (mode == 0) mode = appearance->blending[kVKBlendFill].blendMode;
  return CanvasBlendModeFromCode(mode);
}

CanvasColor colorOr(const VKColor *color, CanvasColor fallback) {
  CanvasColor result;
  return VKCanvasColorOf(color, &result) ? result : fallback;
}

// With one unit per pixel, a one-unit line centred on .5 covers a single pixel row or column.
// Example: x 10.7, y 20.2, width 30.9, height 5.5 become 10.5, 20.5, 30 and 5.
CanvasRect pixelAligned(const VKCGRect &rect) {
  return {std::trunc(rect.x) + 0.5, std::trunc(rect.y) + 0.5, std::trunc(rect.width), std::trunc(rect.height)};
}

}  // namespace

CanvasPath VKRectPathWithCorners(const VKCGRect &rect, const VKStrokeState &stroke) {
  CanvasPath path;
  const double x0 = rect.x;
  const double y0 = rect.y;
  const double x1 = rect.x + rect.width;
  const double y1 = rect.y + rect.height;
  // Half the shorter side, so two corners on one edge cannot overlap: a 100 by 40 rectangle caps a
  // radius of 30 at 20.
  const double limit = std::max(0.0, std::min(std::fabs(rect.width), std::fabs(rect.height)) / 2);
  double radius[4];
  int32_t option[4];
  for (int corner = 0; corner < 4; ++corner) {
    const double r = stroke.cornerRadii[corner];
    // The finite test comes first because clamp would let a NaN through into the path.
    radius[corner] = std::isfinite(r) ? std::clamp(r, 0.0, limit) : 0;
    option[corner] = stroke.cornerOption(corner);
    if (radius[corner] <= 0) option[corner] = 0;
  }
  // Corners in drawing order: top-left, top-right, bottom-right, bottom-left.
  struct Corner {
    double x, y;      // the corner point
    double inX, inY;  // unit direction back toward the previous corner
    double outX, outY;
    int index;
  };
  // The last column is the slot in the stroke's corner arrays, which hold bottom-left (2) before
  // bottom-right (3), unlike the drawing order.
  const Corner corners[4] = {{x0, y0, 0, 1, 1, 0, 0},
                             {x1, y0, -1, 0, 0, 1, 1},
                             {x1, y1, 0, -1, -1, 0, 3},
                             {x0, y1, 1, 0, 0, -1, 2}};
  bool started = false;
  for (const Corner &c : corners) {
    const double r = radius[c.index];
    const int32_t kind = option[c.index];
    // Point a is where the incoming edge stops and b where the outgoing edge starts. For a
    // top-left corner at (0, 0) with radius 10, a is (0, 10) and b is (10, 0).
    const double ax = c.x + c.inX * r;
    const double ay = c.y + c.inY * r;
    const double bx = c.x + c.outX * r;
    const double by = c.y + c.outY * r;
    if (!started) {
      path.moveTo(ax, ay);
      started = true;
    } else {
      path.lineTo(ax, ay);
    }
    switch (kind) {
      case 1:  // rounded: the arc bulges out toward the corner
        path.curveTo(ax + (c.x - ax) * kArcHandle, ay + (c.y - ay) * kArcHandle,
                     bx + (c.x - bx) * kArcHandle, by + (c.y - by) * kArcHandle, bx, by);
        break;
      case 2: {  // inverse rounded: the arc curves in about the corner
        // This is the inner point opposite the corner, (10, 10) in the example above, not the
        // arc's centre. Aiming the handles at it gives control points near (5.5, 10) and (10,
        // 5.5), an arc centred on the corner itself.
        const double cx = c.x + (c.inX + c.outX) * r;
        const double cy = c.y + (c.inY + c.outY) * r;
        path.curveTo(ax + (cx - ax) * kArcHandle, ay + (cy - ay) * kArcHandle,
                     bx + (cx - bx) * kArcHandle, by + (cy - by) * kArcHandle, bx, by);
        break;
      }
      case 3: {  // inset: a square notch
        path.lineTo(ax + c.outX * r, ay + c.outY * r);
        path.lineTo(bx, by);
        break;
      }
      case 0:
        break;
      default:  // bevel and fancy: a straight cut
        path.lineTo(bx, by);
        break;
    }
  }
  path.close();
  return path;
}

void VKComputeItemDrawBounds(VKItemAppearance *appearance) {
  if (appearance == nullptr) return;
  // Cleared first, so each early return below leaves empty bounds rather than those of an earlier
  // path.
  appearance->pathBounds = {};
  appearance->drawBounds = {};
  if (!appearance->framePath) return;
  const VKMatrix &m = appearance->rotationMatrix;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const CanvasPath::Element &element : appearance->framePath->elements()) {
    // A curve counts with both control points and its end. The curve lies within their hull, so
    // the box may be larger than the shape but never cuts into it.
    const int count = element.kind == CanvasPath::Kind::curveTo ? 3 : element.kind == CanvasPath::Kind::close ? 0 : 1;
    for (int index = 0; index < count; ++index) {
      const double x = m.a * element.points[index].x + m.c * element.points[index].y;
      const double y = m.b * element.points[index].x + m.d * element.points[index].y;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  // A path without points leaves minX at +infinity and maxX at -infinity, which the first test
  // catches.
  if (!(minX <= maxX) || !std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
      !std::isfinite(maxY))
    return;
  appearance->pathBounds = {minX, minY, maxX - minX, maxY - minY};
  const double half = appearance->stroke.color != nullptr || appearance->stroke.gradient.color != nullptr
                          ? std::max(0.0, appearance->stroke.weight) / 2
                          : 0;
  // A negative inset grows the box: a weight of 4 moves each side out by 2, adding 4 to width and
  // height.
  appearance->drawBounds = VKCGRectInset(appearance->pathBounds, -half, -half);
}

void VKFillItemPath(Canvas &canvas, const VKItemAppearance *appearance, const VKColor *color, double dx,
                    double dy) {
  if (appearance == nullptr || !appearance->framePath) return;
  canvas.saveState();
  const CanvasMatrix matrix = drawingMatrix(appearance, dx, dy);
  if (!isIdentity(matrix)) canvas.concat(matrix);
  const CanvasBlendMode mode = itemBlendMode(appearance);
  if (mode != CanvasBlendMode::normal) canvas.setBlendMode(mode);
  canvas.setFillColor(colorOr(color, {1, 1, 1, 1}));
  canvas.fillPath(*appearance->framePath);
  canvas.restoreState();
}

void VKStrokeItemPath(Canvas &canvas, const VKItemAppearance *appearance, const VKColor *color,
                      bool /*arrowheads*/, double dx, double dy, double width) {
  // Written as a negated comparison so that a NaN width is rejected too.
  if (appearance == nullptr || !appearance->framePath || !(width > 0) || !std::isfinite(width)) return;
  const VKStrokeState &stroke = appearance->stroke;
  canvas.saveState();
  const CanvasMatrix matrix = drawingMatrix(appearance, dx, dy);
  if (!isIdentity(matrix)) canvas.concat(matrix);
  const CanvasBlendMode mode = CanvasBlendModeFromCode(appearance->blending[kVKBlendObject].blendMode != 0
                                                           ? appearance->blending[kVKBlendObject].blendMode
                                                           : appearance->blending[kVKBlendStroke].blendMode);
  if (mode != CanvasBlendMode::normal) canvas.setBlendMode(mode);
  canvas.setStrokeColor(colorOr(color, {0, 0, 0, 1}));
  static constexpr CanvasLineCap kCaps[] = {CanvasLineCap::butt, CanvasLineCap::round, CanvasLineCap::square,
                                            CanvasLineCap::butt};
  static constexpr CanvasLineJoin kJoins[] = {CanvasLineJoin::miter, CanvasLineJoin::round, CanvasLineJoin::bevel,
                                              CanvasLineJoin::miter};
  // The mask keeps the index inside the four-entry tables, whose last entry repeats the first as a
  // default.
  canvas.setLineCap(kCaps[stroke.endCap() & 3]);
  canvas.setLineJoin(kJoins[stroke.endJoin() & 3]);
  canvas.setMiterLimit(stroke.miterLimit > 0 ? stroke.miterLimit : 4);
  // Inside and outside strokes: twice the width, clipped to one side.
  if (stroke.alignment == 1) {
    // The line is centred on the path and the clip removes its outer half, so a width of 3 is
    // drawn as 6 and shows 3 inside. The restore below lifts the clip.
    canvas.clipToPath(*appearance->framePath);
    canvas.setLineWidth(2 * width);
  } else {
    canvas.setLineWidth(width);
  }
  canvas.strokePath(*appearance->framePath);
  canvas.restoreState();
}

void VKGradientFillItemPath(Canvas &canvas, const VKItemAppearance *appearance, bool stroke, double dx,
                            double dy) {
  if (appearance == nullptr) return;
  const VKGradientPaint &paint = stroke ? appearance->stroke.gradient : appearance->fill.gradient;
  const auto *gradient = static_cast<const VKColor *>(paint.color);
  const VKColor *first = VKFirstGradientStopColor(gradient != nullptr ? gradient->gradient() : nullptr);
  if (stroke) {
    VKStrokeItemPath(canvas, appearance, first, true, dx, dy, appearance->strokeWidth);
  } else {
    VKFillItemPath(canvas, appearance, first, dx, dy);
  }
}

// The state is not saved here, so the fill colour stays set on the canvas afterwards.
void VKFillRect(Canvas &canvas, const VKCGRect &rect, const VKColor *color) {
  canvas.setFillColor(colorOr(color, {1, 1, 1, 1}));
  canvas.fillRect(pixelAligned(rect));
}

void VKStrokeRect(Canvas &canvas, const VKCGRect &rect, const VKColor *color, double lineWidth) {
  canvas.saveState();
  canvas.setStrokeColor(colorOr(color, {0, 0, 0, 1}));
  canvas.setLineWidth(lineWidth);
  canvas.setLineCap(CanvasLineCap::butt);
  canvas.setLineJoin(CanvasLineJoin::miter);
  canvas.setMiterLimit(4);
  canvas.setFlatness(0.6);
  canvas.strokeRect(pixelAligned(rect));
  canvas.restoreState();
}

void VKStrokeShadowLine(Canvas &canvas, const VKCGRect &rect, const VKColor *color, bool flipped,
                        double lineWidth) {
  canvas.saveState();
  canvas.setStrokeColor(colorOr(color, {0, 0, 0, 1}));
  canvas.setLineWidth(lineWidth);
  // One unit beyond the offset that pixelAligned uses. For a rectangle at (10, 20) of 100 by 50,
  // right is 111.5 and bottom 71.5, while VKStrokeRect's edges run at 110.5 and 70.5. The flipped
  // flag picks the horizontal edge with the larger y; the right edge is drawn either way.
  const double left = std::trunc(rect.x) + 1.5;
  const double right = std::trunc(rect.x) + std::trunc(rect.width) + 1.5;
  const double top = std::trunc(rect.y) + 1.5;
  const double bottom = std::trunc(rect.y) + std::trunc(rect.height) + 1.5;
  CanvasPath path;
  if (flipped) {
    path.moveTo(left, bottom);
    path.lineTo(right, bottom);
    path.lineTo(right, top);
  } else {
    path.moveTo(left, top);
    path.lineTo(right, top);
    path.lineTo(right, bottom);
  }
  canvas.strokePath(path);
  canvas.restoreState();
}

// Nothing is clamped: insetting a width of 10 by 6 gives -2.
VKCGRect VKCGRectInset(const VKCGRect &rect, double dx, double dy) {
  return {rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
}

VKCGRect VKRectToNSRect(const VKRect &rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}
