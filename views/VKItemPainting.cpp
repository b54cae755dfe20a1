/*
 * Draws an item's frame on a canvas (fill, gradients, strokes with dashes, parallel lines or
 * arrowheads) and works out the rectangles that the item covers. The state comes in as a
 * VKItemAppearance, which the drawing code only reads, while the bounds computation writes its
 * results back into it. Strokes enter through VKStrokeItemPath, which passes a nonzero stroke type
 * to the multi-line code and a gradient to the gradient code, and strokes the rest itself. Item
 * drawing saves the canvas, concatenates the item matrix, sets style and clip, paints and
 * restores, so that nothing leaks into the next item. Y grows downwards while gradient angles run
 * counter-clockwise, so their sine terms are subtracted.
 */
#include "views/VKItemPainting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/VKGradientData.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "platform/canvas/ImageCanvas.h"
#include "views/VKItemDrawing.h"

using ardix::platform::Canvas;
using ardix::platform::CanvasBlendMode;
using ardix::platform::CanvasBlendModeFromCode;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasFillRule;
using ardix::platform::CanvasGradient;
using ardix::platform::CanvasLineCap;
using ardix::platform::CanvasLineJoin;
using ardix::platform::CanvasMatrix;
using ardix::platform::CanvasPath;
using ardix::platform::CanvasPoint;
using ardix::platform::CanvasRect;

namespace {

constexpr double kPi = std::numbers::pi;

// Takes only the linear part of the rotation matrix. Its own tx and ty are ignored, and the
// position comes from dx and dy.
CanvasMatrix drawingMatrix(const VKItemAppearance *appearance, double dx, double dy) {
  const VKMatrix &m = appearance->rotationMatrix;
  return {m.a, m.b, m.c, m.d, dx, dy};
}

bool isIdentity(const CanvasMatrix &m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0;
}

// Must run after saveState, since the matrix stays on the canvas until the matching restore. An
// unrotated item at offset 0, 0 adds nothing.
void concatItemMatrix(Canvas &canvas, const VKItemAppearance *appearance, double dx, double dy) {
  const CanvasMatrix matrix = drawingMatrix(appearance, dx, dy);
  if (!isIdentity(matrix)) canvas.concat(matrix);
}

// The object blend mode, else the group's (fill or stroke).
void setBlendMode(Canvas &canvas, const VKItemAppearance *appearance, int group) {
  // Code 0 counts as unset. When both modes are 0 the canvas keeps the mode it already had, so an
  // item drawn inside another saved state inherits that mode.
  int32_t mode = appearance->blending[kVKBlendObject].blendMode;
  if (mode == 0) mode = appearance->blending[group].blendMode;
  if (mode != 0) canvas.setBlendMode(CanvasBlendModeFromCode(mode));
}

// The opacity a gradient is made with: the object's when its blend mode is
// set, else the group's when its is, else full.
double gradientOpacity(const VKItemAppearance *appearance, int group) {
  double percent = 100;
  if (appearance->blending[kVKBlendObject].blendMode != 0)
    percent = appearance->blending[kVKBlendObject].opacity;
  else if (appearance->blending[group].blendMode != 0)
    percent = appearance->blending[group].opacity;
  // Percent becomes a fraction: 40 gives 0.4, 150 is held to 1, and a NaN or infinite value counts
  // as fully opaque.
  return std::isfinite(percent) ? std::clamp(percent / 100, 0.0, 1.0) : 1.0;
}

CanvasColor colorOr(const VKObject *color, CanvasColor fallback) {
  CanvasColor result;
  return VKCanvasColorOf(color, &result) ? result : fallback;
}

// The stops of a gradient colour, null for a solid colour or none.
const VKArray *gradientStops(const VKObject *object) {
  // The cast is unchecked, so the object passed in must be a VKColor or null. An empty stop list
  // gives null too, which lets callers use this as the test for whether a colour is a gradient.
  const auto *color = static_cast<const VKColor *>(object);
  if (color == nullptr || color->gradient() == nullptr || color->gradient()->count() == 0)
    return nullptr;
  return color->gradient();
}

bool isRadialGradient(const VKObject *object) {
  const auto *color = static_cast<const VKColor *>(object);
  return color != nullptr && color->gradientType() == 2;
}

// The object must not be null, as it is dereferenced here; callers test it with gradientStops
// first. The object or group opacity and the colour's own alpha factor are multiplied, and
// VKMakeCMYKGradient clamps the product.
CanvasGradient gradientOf(const VKObject *object, double opacity) {
  const auto *color = static_cast<const VKColor *>(object);
  return VKMakeCMYKGradient(gradientStops(object), opacity * color->gradientAlphaFactor());
}

void applyLineStyle(Canvas &canvas, const VKStrokeState &stroke) {
  static constexpr CanvasLineCap kCaps[] = {CanvasLineCap::butt, CanvasLineCap::round,
                                            CanvasLineCap::square, CanvasLineCap::butt};
  static constexpr CanvasLineJoin kJoins[] = {CanvasLineJoin::miter, CanvasLineJoin::round,
                                              CanvasLineJoin::bevel, CanvasLineJoin::miter};
  // The mask keeps the index within the four table entries whatever the stored value is. Index 3
  // falls back to butt here and to miter for the join below.
  canvas.setLineCap(kCaps[stroke.endCap() & 3]);
  canvas.setLineJoin(kJoins[stroke.endJoin() & 3]);
  // The limit is rounded to a whole number and held to at least 1: 3.6 becomes 4, 0.4 becomes 0
  // and then 1, and a non-finite limit becomes 4.
  const double miter = std::isfinite(stroke.miterLimit) ? std::round(stroke.miterLimit) : 4;
  canvas.setMiterLimit(miter >= 1 ? miter : 1);
  canvas.setFlatness(stroke.flatness);
}

// The bounding box of the path's points (control points included).
CanvasRect pathPointBounds(const CanvasPath &path) {
  // Starting from an inverted, infinite box lets the first finite point set all four sides. A
  // curve lies within the hull of its end and control points, so the result contains the curve but
  // can be larger than it.
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const CanvasPath::Element &element : path.elements()) {
    const int count = element.kind == CanvasPath::Kind::curveTo ? 3
                      : element.kind == CanvasPath::Kind::close ? 0
                                                                : 1;
    for (int index = 0; index < count; ++index) {
      const CanvasPoint &p = element.points[index];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  }
  // With no finite point the box is still inverted and an empty rectangle is returned. A
  // horizontal or vertical line passes this test and gives a box with one zero side.
  if (!(minX <= maxX) || !(minY <= maxY)) return {};
  return {minX, minY, maxX - minX, maxY - minY};
}

CanvasRect intersect(const CanvasRect &a, const CanvasRect &b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width),
               y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only touch count as disjoint: {0, 0, 10, 10} and {10, 0, 5, 5} give x0 = x1 =
  // 10 and so an empty result.
  if (!(x1 > x0) || !(y1 > y0)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

CanvasRect unite(const CanvasRect &a, const CanvasRect &b) {
  // A rectangle is treated as empty only when neither side is positive. The flat box of a
  // horizontal line therefore still widens the union.
  if (!(a.width > 0) && !(a.height > 0)) return b;
  if (!(b.width > 0) && !(b.height > 0)) return a;
  const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const double x1 = std::max(a.x + a.width, b.x + b.width),
               y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Restricts drawing to one side of the path for an inside (1) or outside
// (2) stroke and sets the line width: twice the weight, so that the half
// left after clipping is the weight. Other alignments stroke centred.
void applyAlignment(Canvas &canvas, const CanvasPath &path, int32_t alignment, double weight) {
  if (alignment == 1) {
    // The clip is added to the canvas state and lasts until the caller restores it. With weight 4
    // the line is 8 wide, 4 on each side of the path, and only the inner 4 survives the clip.
    canvas.clipToPath(path);
    canvas.setLineWidth(2 * weight);
  } else if (alignment == 2) {
    // The width has to be set before the bounds are measured, so that the rectangle below encloses
    // the whole doubled stroke.
    canvas.setLineWidth(2 * weight);
    const CanvasRect outer = canvas.strokeBounds(path);
    CanvasPath outside;
    // The enclosing rectangle and the path are clipped together with the even-odd rule. A point
    // between them is inside one shape and kept; a point inside a simple path is inside two and
    // cut away. The margin of 1 keeps the rectangle's edge clear of the stroke.
    outside.addRect({outer.x - 1, outer.y - 1, outer.width + 2, outer.height + 2});
    for (const CanvasPath::Element &element : path.elements()) {
      switch (element.kind) {
        case CanvasPath::Kind::moveTo:
          outside.moveTo(element.points[0].x, element.points[0].y);
          break;
        case CanvasPath::Kind::lineTo:
          outside.lineTo(element.points[0].x, element.points[0].y);
          break;
        case CanvasPath::Kind::curveTo:
          outside.curveTo(element.points[0].x, element.points[0].y, element.points[1].x,
                          element.points[1].y, element.points[2].x, element.points[2].y);
          break;
        case CanvasPath::Kind::close:
          outside.close();
          break;
      }
    }
    canvas.clipToPath(outside, CanvasFillRule::evenOdd);
  } else {
    canvas.setLineWidth(weight);
  }
}

void setDash(Canvas &canvas, const VKDashPattern &dash) {
  // An empty pattern means a solid line and leaves the canvas's dash setting as it was, so this
  // does not clear a dash set earlier in the same saved state.
  if (!dash.lengths.empty()) canvas.setLineDash(dash.lengths, dash.phase);
}

// Draws a gradient across rect, over the clip or along the stroke.
void drawGradient(Canvas &canvas, const CanvasGradient &gradient, const CanvasRect &rect,
                  bool isRadial, const VKGradientPaint &paint, const CanvasPath *stroke) {
  if (gradient.stops.empty() || !(rect.width > 0) || !(rect.height > 0)) return;
  const VKGradientGeometry geometry = VKGradientGeometryForPaint(paint, rect, isRadial);
  // The caller's gradient is const and may be used for several lines, so the extend flag is set on
  // a copy.
  CanvasGradient run = gradient;
  // Past its ends a gradient keeps its end colours, as layout programs
  // draw it.
  run.extend = true;
  if (geometry.radial) {
    // A radial run starts with radius 0 at the start point. With a stroke path the gradient
    // colours only the stroked line; without one it covers whatever the current clip lets through.
    if (stroke != nullptr)
      canvas.strokePathWithRadialGradient(*stroke, run, geometry.start, 0, geometry.end,
                                          geometry.endRadius);
    else
      canvas.drawRadialGradient(run, geometry.start, 0, geometry.end, geometry.endRadius);
  } else if (stroke != nullptr) {
    canvas.strokePathWithLinearGradient(*stroke, run, geometry.start, geometry.end);
  } else {
    canvas.drawLinearGradient(run, geometry.start, geometry.end);
  }
}

// One line of a multi-line stroke: the line transform's scale, then the
// item matrix with the line transform's translation.
void VKStrokePathLine(Canvas &canvas, const VKItemAppearance *appearance, const CanvasPath &path,
                      const CanvasMatrix &lineTransform, const CanvasColor *color,
                      const CanvasGradient *gradient, bool isRadial, double width) {
  if (!(width > 0) || !std::isfinite(width)) return;
  canvas.saveState();
  // The scale goes on before the item matrix, so it acts on the rotated and translated result. The
  // translation in lineTransform is therefore scaled as well, which the caller has to allow for.
  if (lineTransform.a != 1 || lineTransform.d != 1) canvas.scale(lineTransform.a, lineTransform.d);
  concatItemMatrix(canvas, appearance, lineTransform.tx, lineTransform.ty);
  applyLineStyle(canvas, appearance->stroke);
  canvas.setLineWidth(width);
  // The pattern is derived from the width of this one line, not the item's full weight, so the
  // lines of one stroke can have different dash lengths.
  setDash(canvas, VKDashPatternForStroke(appearance, width));
  if (gradient != nullptr && !gradient->stops.empty()) {
    const CanvasRect bounds = intersect(canvas.strokeBounds(path), canvas.clipBounds());
    // A default paint is passed instead of the item's own, so the start, length and angle stored
    // with the item do not apply to a multi-line stroke.
    drawGradient(canvas, *gradient, bounds, isRadial, VKGradientPaint{}, &path);
  } else {
    canvas.setStrokeColor(color != nullptr ? *color : CanvasColor{0, 0, 0, 1});
    canvas.strokePath(path);
  }
  canvas.restoreState();
}

// Appends an arc about the centre from angle a0 to a1 (radians, y down),
// preceded by a line to its start.
void addArc(CanvasPath &path, CanvasPoint centre, double radius, double a0, double a1) {
  path.lineTo(centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0));
  // Each Bézier segment covers at most a quarter turn. Taking off 1e-9 before rounding up keeps a
  // quarter turn with a tiny rounding error from being split in two, and equal angles still give
  // one segment.
  const int segments =
      std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9)));
  const double step = (a1 - a0) / segments;
  // The usual handle length for approximating a circular arc, about 0.5523 times the radius for a
  // quarter turn. It takes the sign of the step, so the same tangent formulas serve sweeps in both
  // directions.
  const double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
  for (int index = 0; index < segments; ++index) {
    const double s = a0 + step * index, e = s + step;
    const double sx = centre.x + radius * std::cos(s), sy = centre.y + radius * std::sin(s);
    const double ex = centre.x + radius * std::cos(e), ey = centre.y + radius * std::sin(e);
    path.curveTo(sx - handle * std::sin(s), sy + handle * std::cos(s), ex + handle * std::sin(e),
                 ey - handle * std::cos(e), ex, ey);
  }
}

}  // namespace

// Returns dash lengths fitted to the frame, or an empty pattern for a stroke drawn solid. The type
// and frame come from the appearance but the width is passed in, because multi-line strokes ask
// once for each line.
VKDashPattern VKDashPatternForStroke(const VKItemAppearance *appearance, double w) {
  VKDashPattern result;
  if (appearance == nullptr || !appearance->framePath || !(w > 0) || !std::isfinite(w))
    return result;
  const int32_t type = appearance->stroke.strokeType;
  // Only the dashed and dotted types have a pattern; a solid stroke (most
  // of them) is not measured.
  if (type != 8 && type != 9 && type != 13 && type != 16 && type != 17) return result;
  const CanvasRect box = pathPointBounds(*appearance->framePath);
  // The pattern is fitted to the longer side of the frame's box, not to the length of the outline,
  // so dashes on the other side need not end evenly.
  const double length = std::max(box.width, box.height);
  if (type == 8 || type == 9) {
    double dash = type == 8 ? 3 * w : 4 * w;
    double gap = type == 8 ? 2 * w : 4 * w;
    // A side no longer than one dash is left solid.
    if (!(length > dash)) return result;
    const double period = dash + gap;
    double n = std::floor(length / period);
    // Fits n periods plus one closing dash, so that the side begins and ends with a dash. Type 8
    // at width 2 on length 100 has dash 6 and gap 4; 10 periods would leave no room for the last
    // dash, so n becomes 9.
    if (n * period == length) n -= 1;
    n = std::max(n, 1.0);
    // The remainder is shared equally among n + 1 dashes and n gaps. In the same case it is (100 -
    // 96) / 19, about 0.21, giving dash 6.21 and gap 4.21. It can be negative: length 7 gives n =
    // 1 and -9 / 3 = -3, so dash 3, gap 1, dash 3.
    const double extra = (length - (n * period + dash)) / (2 * n + 1);
    dash += extra;
    gap += extra;
    if (!(dash >= 0) || !(gap >= 0) || !(dash + gap > 0)) return result;
    result.lengths = {dash, gap};
    return result;
  }
  if (type == 13 || type == 16) {
    const double k = type == 13 ? 3 : 2;
    const double d = type == 13 ? 2 : 3;
    // Counts the steps of d line widths that fit, with at least one for a short frame. Type 13 at
    // width 2 on length 100 gives f = 25 and a gap of 600 / 102, about 5.88.
    double f = std::floor(length / (d * w));
    if (f == 0 || !std::isfinite(f)) f = 1;
    const double gap = k * w * length / (w + d * w * f);
    if (!(gap > 0) || !std::isfinite(gap)) return result;
    // A dash of length 0 is painted by its line caps alone, so the look of the dots depends on the
    // cap that applyLineStyle sets.
    result.lengths = {0, gap};
    return result;
  }
  std::vector<double> lengths;
  // Type 17 reads its lengths from the stroke's dash record. Without a record it uses 12 on and 12
  // off, and mode 3 then fits them to the frame.
  int32_t mode = 3;
  const VKDashes *dashes = appearance->stroke.dashes;
  if (dashes != nullptr) {
    mode = dashes->record.extra;
    const VKData *data = dashes->record.lengths.get();
    // Only whole doubles are counted, so trailing bytes that do not fill one are ignored.
    const int64_t stored =
        data != nullptr ? static_cast<int64_t>(data->length() / sizeof(double)) : 0;
    // The count is the smallest of the recorded count, the doubles really present and 6. A
    // negative recorded count becomes 0, which ends in a solid stroke.
    const int64_t count =
        std::min<int64_t>({std::max<int32_t>(dashes->record.count, 0), stored, 6});
    for (int64_t index = 0; index < count; ++index) {
      double value = 0;
      // Copying the bytes avoids relying on the data being aligned for a double.
      std::memcpy(&value, data->bytes() + index * sizeof(double), sizeof value);
      lengths.push_back(std::isfinite(value) ? std::max(value, 0.0) : 0);
    }
  } else {
    lengths = {12, 12};
  }
  if (lengths.empty()) return result;
  // Mode 0 uses the stored lengths unchanged. Of the other modes, only 3 stretches or shrinks them
  // to the frame.
  if (mode != 0) {
    if (lengths.size() % 2 == 1) lengths.insert(lengths.end(), lengths.begin(), lengths.end());
    if (mode == 3) {
      double sum = 0;
      for (double value : lengths) sum += value;
      if (!(sum > 0)) return result;
      // Chooses the nearest whole number of repeats, then spreads the difference over all entries
      // and one closing first dash. With {12, 12} on length 100, n is 4 and the correction is (100
      // - 108) / 9, about -0.89. Each entry becomes 11.11, and nine of them make 100.
      const double n = std::max(1.0, std::round(length / sum));
      const double extra =
          (length - (n * sum + lengths[0])) / (static_cast<double>(lengths.size()) * n + 1);
      bool any = false;
      for (double &value : lengths) {
        // Entries of 0 stay 0, so a dot does not grow into a dash. Others may shrink to 0 but not
        // below.
        if (value != 0) value = std::max(0.0, value + extra);
        any = any || value != 0;
      }
      if (!any) return result;
      // A pattern with more than one dash starts after its first dash and gap, at the third entry.
      if (lengths.size() >= 3) result.phase = lengths[0] + lengths[1];
    }
  }
  double sum = 0;
  for (double value : lengths) sum += value;
  // Lengths that are all 0 would describe no visible pattern, so they are returned as an empty
  // one, which setDash treats as solid.
  if (!(sum > 0)) return {};
  result.lengths = std::move(lengths);
  return result;
}

VKGradientGeometry VKGradientGeometryForRect(const CanvasRect &rect, bool isRadial, double angle) {
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  VKGradientGeometry g;
  if (isRadial) {
    g.radial = true;
    g.start = g.end = {x + w / 2, y + h / 2};
    // The radius is half the longer side: a 100 by 40 box gets 50. The corners lie about 53.9 from
    // the centre and take the end colour, since drawGradient extends the run.
    g.endRadius = std::max(w / 2, h / 2);
    return g;
  }
  // Across the rectangle along the angle (counter-clockwise from the x
  // axis, as the page shows it): from the corner it meets first to the one
  // it meets last. The run follows the angle itself rather than the nearest
  // of four fixed runs (left to right, bottom to top, right to left, corner
  // to corner), so a gradient at 30 or -90 degrees draws the way its
  // document shows it.
  if (!std::isfinite(angle)) angle = 0;
  const double radians = angle * std::numbers::pi / 180;
  double cx = std::cos(radians), cy = -std::sin(radians);
  // The cosine of 90 degrees comes out as a tiny nonzero number. Clearing it keeps vertical and
  // horizontal runs exactly straight.
  if (std::abs(cx) < 1e-12) cx = 0;
  if (std::abs(cy) < 1e-12) cy = 0;
  // Half the box's extent as projected on the direction. For a box of 100 by 40 at the origin,
  // angle 0 gives reach 50 and a run from x 0 to x 100. Angle 90 gives reach 20 and a run from
  // (50, 40) up to (50, 0).
  const double reach = (std::abs(w * cx) + std::abs(h * cy)) / 2;
  const CanvasPoint centre{x + w / 2, y + h / 2};
  g.start = {centre.x - reach * cx, centre.y - reach * cy};
  g.end = {centre.x + reach * cx, centre.y + reach * cy};
  return g;
}

VKGradientGeometry VKGradientGeometryForPaint(const VKGradientPaint &paint, const CanvasRect &rect,
                                              bool isRadial) {
  const double length = paint.length;
  // A length that is not positive means that the paint has no geometry of its own. The run is then
  // laid across the rectangle, still at the paint's angle, and a non-finite angle is treated as 0
  // there.
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(paint.start[0]) ||
      !std::isfinite(paint.start[1]) || !std::isfinite(paint.angle))
    return VKGradientGeometryForRect(rect, isRadial, paint.angle);
  // The item's own gradient: from its start point, its length along its
  // angle; a radial one from the start point out to the length.
  VKGradientGeometry g;
  g.start = {paint.start[0], paint.start[1]};
  if (isRadial) {
    g.radial = true;
    g.end = g.start;
    g.endRadius = length;
    return g;
  }
  const double radians = paint.angle * std::numbers::pi / 180;
  // From (10, 50) with length 20 and angle 90, the end is (10, 30), which is upwards on the page.
  // The rectangle plays no part here, so the run may end inside or outside it.
  g.end = {g.start.x + length * std::cos(radians), g.start.y - length * std::sin(radians)};
  return g;
}

// Converts a stop array to canvas stops in array order, without sorting by location. A null array
// gives a gradient with no stops, which drawGradient declines to draw.
CanvasGradient VKMakeCMYKGradient(const VKArray *stops, double alphaFactor) {
  CanvasGradient gradient;
  if (stops == nullptr) return gradient;
  const double factor = std::isfinite(alphaFactor) ? std::clamp(alphaFactor, 0.0, 1.0) : 1.0;
  for (int64_t index = 0; index < stops->count(); ++index) {
    const auto *stop = dynamic_cast<const VKGradientData *>(stops->objectAtIndex(index));
    CanvasColor color;
    // An entry that is not a stop, or whose colour cannot be resolved, is left out. A non-empty
    // array can therefore still end in an empty gradient, and callers have to check for that.
    if (stop == nullptr || !VKCanvasColorOf(stop->color.get(), &color)) continue;
    color.alpha *= factor;
    const double location = std::isfinite(stop->location) ? stop->location : 0;
    gradient.stops.push_back({std::clamp(location, 0.0, 1.0), color});
  }
  return gradient;
}

// The gradient spans the bounds of the current clip, so the caller must set the clip first.
void VKDrawGradientInClip(Canvas &canvas, const CanvasGradient *gradient, bool isRadial,
                          double angle) {
  // Without a gradient nothing is drawn: a black outline in its place would
  // show an edge the item does not have.
  if (gradient == nullptr) return;
  VKGradientPaint paint;
  paint.angle = angle;
  drawGradient(canvas, *gradient, canvas.clipBounds(), isRadial, paint, nullptr);
}

// Builds the frame outline clockwise, with each corner described by directions along its two edges
// so that one loop handles all four. A corner of kind 0 has zero extents and stays square.
CanvasPath VKCornerPath(const VKCGRect &rect, const VKStrokeState &stroke) {
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const double hw = std::fabs(w) / 2, hh = std::fabs(h) / 2;
  struct Corner {
    CanvasPoint point;
    CanvasPoint u;  // from the corner back along the incoming edge
    CanvasPoint v;  // from the corner along the outgoing edge
    int index;      // top-left 0, top-right 1, bottom-left 2, bottom-right 3
    // Start and end angles of the arc for kind 1, whose centre is set in from the corner. At the
    // top right it runs from straight up (-pi/2) to the right (0), bulging outwards.
    double rounded[2];
    // Angles for kind 2, whose centre is the corner itself. The sweep goes the opposite way and
    // cuts a concave bite out of the frame.
    double inverse[2];
  };
  // Clockwise from the top-right corner; the outline starts on the top edge.
  const Corner corners[4] = {
      {{x + w, y}, {-1, 0}, {0, 1}, 1, {-kPi / 2, 0}, {-kPi, -3 * kPi / 2}},
      {{x + w, y + h}, {0, -1}, {-1, 0}, 3, {0, kPi / 2}, {-kPi / 2, -kPi}},
      {{x, y + h}, {1, 0}, {0, -1}, 2, {kPi / 2, kPi}, {0, -kPi / 2}},
      {{x, y}, {0, 1}, {1, 0}, 0, {kPi, 3 * kPi / 2}, {kPi / 2, 0}},
  };
  double ex[4] = {}, ey[4] = {}, arc[4] = {};
  int32_t kind[4] = {};
  for (int corner = 0; corner < 4; ++corner) {
    kind[corner] = stroke.cornerOption(corner);
    if (kind[corner] == 0) continue;
    const double radius = stroke.cornerRadii[corner];
    // The horizontal extent is held to half the width and, below, the vertical one to half the
    // height, so effects at neighbouring corners cannot overlap. A radius of 30 on a 100 by 40
    // frame gives 30 across and 20 down. A non-finite radius counts as 0.
    const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, hw) : 0;
    ex[corner] = r;
    ey[corner] = hh < r ? hh : r;
    arc[corner] = ey[corner];
  }
  // Extents along a direction: horizontal ones use ex, vertical ones ey.
  auto along = [&](const CanvasPoint &dir, int index) {
    return dir.x != 0 ? ex[index] : ey[index];
  };
  // Turns distances along the corner's two edges into a point. For a top-right corner at (100, 0),
  // du 10 and dv 5 give (90, 5).
  auto at = [](const Corner &c, double du, double dv) {
    return CanvasPoint{c.point.x + c.u.x * du + c.v.x * dv, c.point.y + c.u.y * du + c.v.y * dv};
  };
  CanvasPath path;
  // A frame without corner effects has ten elements (a move, two lines at
  // each corner, the close): room for them at once.
  path.reserve(10);
  // Index 0 is the top-left corner, so the outline starts where that corner's effect ends. The
  // loop handles that corner last and comes back to this point before closing.
  path.moveTo(x + ex[0], y);
  for (const Corner &c : corners) {
    const int i = c.index;
    const double eu = along(c.u, i), ev = along(c.v, i);
    const CanvasPoint in = at(c, eu, 0);
    path.lineTo(in.x, in.y);
    switch (kind[i]) {
      case 1:
        addArc(path, at(c, eu, ev), arc[i], c.rounded[0], c.rounded[1]);
        break;
      case 2:
        addArc(path, c.point, arc[i], c.inverse[0], c.inverse[1]);
        break;
      // Goes to the inner point and then out to the next edge, which cuts a square notch.
      case 3: {
        const CanvasPoint inner = at(c, eu, ev);
        path.lineTo(inner.x, inner.y);
        break;
      }
      case 5: {
        // Fractions of the two extents, visited in order. With both extents 12, the outline goes
        // from (12, 0) through (12, 8), (4, 8), (4, 4), (8, 4) and (8, 12) to (0, 12), measured
        // from the corner, and crosses itself at (8, 8).
        static constexpr double kSteps[5][2] = {
            {1, 2.0 / 3}, {1.0 / 3, 2.0 / 3}, {1.0 / 3, 1.0 / 3}, {2.0 / 3, 1.0 / 3}, {2.0 / 3, 1}};
        for (const auto &step : kSteps) {
          const CanvasPoint p = at(c, eu * step[0], ev * step[1]);
          path.lineTo(p.x, p.y);
        }
        break;
      }
      // A nonzero kind without a case, such as 4, gets only the line to the outgoing edge below,
      // which makes a straight bevel.
      default:
        break;
    }
    // The arcs have already appended their own end point, so only the other kinds need this line.
    if (kind[i] != 1 && kind[i] != 2) {
      const CanvasPoint out = at(c, 0, ev);
      path.lineTo(out.x, out.y);
    }
  }
  path.close();
  return path;
}

// Fills in pathBounds, the turned box of the bare path, and drawBounds, which adds the stroke and
// arrowheads. The frame path, stroke, arrowhead paths and rotation must be set beforehand. Both
// results are cleared first, so an item without a path ends with empty rectangles.
void VKComputeItemDrawBounds(VKItemAppearance *appearance) {
  if (appearance == nullptr) return;
  appearance->pathBounds = {};
  appearance->drawBounds = {};
  if (!appearance->framePath || appearance->framePath->isEmpty()) return;
  const CanvasPath &path = *appearance->framePath;
  const CanvasRect box = pathPointBounds(path);
  CanvasRect bounds = box;
  const VKStrokeState &stroke = appearance->stroke;
  const double weight = stroke.weight;
  if (weight > 0 && std::isfinite(weight)) {
    double grow = weight / 2, lineWidth = weight;
    if (stroke.alignment == 1) {
      // For weight 4 on a box 100 wide, the bounds shrink to 92 and the measuring width is 2. The
      // reach below then adds 4 on each side and comes back to 100, so an inside stroke is not
      // measured past the path's box.
      grow = -weight;
      lineWidth = weight / 2;
    } else if (stroke.alignment == 2) {
      // Mirrors applyAlignment, where an outside stroke is drawn at twice its weight and shows the
      // full weight beyond the path.
      grow = weight;
      lineWidth = 2 * weight;
    }
    bounds = {bounds.x - grow, bounds.y - grow, bounds.width + 2 * grow, bounds.height + 2 * grow};
    // The stroked outline as cairo draws it, kept to the area the outline
    // can reach from the grown bounds. Each thread measures on one canvas,
    // its line settings kept to the measurement, rather than making one for
    // every stroked item; one that a path left in error is made afresh.
    thread_local std::unique_ptr<ardix::platform::ImageCanvas> probe;
    if (!probe || !probe->isValid()) probe = ardix::platform::ImageCanvas::Create(1, 1);
    if (probe) {
      probe->saveState();
      probe->setLineWidth(lineWidth);
      applyLineStyle(*probe, stroke);
      const CanvasRect outline = probe->strokeBounds(path);
      probe->restoreState();
      const CanvasRect reach{bounds.x - 2 * lineWidth, bounds.y - 2 * lineWidth,
                             bounds.width + 4 * lineWidth, bounds.height + 4 * lineWidth};
      // The reach limits how far long miter points can push the bounds. If nothing measurable is
      // left, the grown box stands.
      const CanvasRect measured = intersect(outline, reach);
      if (measured.width > 0 && measured.height > 0) bounds = measured;
    }
  }
  const VKCanvasPath *heads[2] = {&stroke.leftArrowHeadPath, &stroke.rightArrowHeadPath};
  const int32_t headKinds[2] = {stroke.leftLineEnd(), stroke.rightLineEnd()};
  for (int side = 0; side < 2; ++side) {
    if (!*heads[side] || (*heads[side])->isEmpty()) continue;
    CanvasRect head = pathPointBounds(**heads[side]);
    // Kinds 7 and 9 are stroked, so half the weight lies outside their path. The other kinds are
    // filled and need no extra room.
    if ((headKinds[side] == 7 || headKinds[side] == 9) && weight > 0) {
      head = {head.x - weight / 2, head.y - weight / 2, head.width + weight, head.height + weight};
    }
    bounds = unite(bounds, head);
  }
  // The path's bounds under the item's rotation place the item in its view.
  // An item turned by no rotation (most of them) keeps the box: the
  // identity maps every finite point to itself plus zero, which turns a
  // negative zero positive and nothing else, so the path is not copied.
  const VKMatrix &rotation = appearance->rotationMatrix;
  const bool unturned = rotation.a == 1 && rotation.b == 0 && rotation.c == 0 && rotation.d == 1;
  const CanvasRect turned = unturned ? CanvasRect{box.x + 0.0, box.y + 0.0, box.width, box.height}
                                     : pathPointBounds(path.transformed(
                                           {rotation.a, rotation.b, rotation.c, rotation.d, 0, 0}));
  appearance->pathBounds = {turned.x, turned.y, turned.width, turned.height};
  const VKRect source{bounds.y, bounds.x, bounds.y + bounds.height, bounds.x + bounds.width};
  const VKMatrix &m = appearance->rotationMatrix;
  // The translation is dropped, so the bounds are relative to the item's own origin; the drawing
  // functions receive the position separately as dx and dy.
  const VKMatrix linear{m.a, m.b, m.c, m.d, 0, 0};
  VKTransformedRect mapped;
  VKTransformRectCorners(&source, &linear, 6.25e-5, &mapped, false);
  const VKRect &r = mapped.bounds;
  // If the mapped corners are not finite, drawBounds stays empty, although pathBounds has already
  // been set.
  if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
      !std::isfinite(r.bottom))
    return;
  appearance->drawBounds = VKRectToNSRect(r);
}

void VKFillItemPath(Canvas &canvas, const VKItemAppearance *appearance, const VKColor *color,
                    double dx, double dy) {
  if (appearance == nullptr || !appearance->framePath) return;
  canvas.saveState();
  concatItemMatrix(canvas, appearance, dx, dy);
  // White stands in when no colour can be resolved. Gradient fills are painted by
  // VKDrawItemGradient instead.
  canvas.setFillColor(colorOr(color, {1, 1, 1, 1}));
  setBlendMode(canvas, appearance, kVKBlendFill);
  canvas.fillPath(*appearance->framePath);
  canvas.restoreState();
}

// Paints the gradient of the fill or the stroke, and draws nothing when that paint has no usable
// stops. A fill clips to the path and floods the clip; a stroke runs the gradient along the line.
void VKDrawItemGradient(Canvas &canvas, const VKItemAppearance *appearance, bool isStroke,
                        double dx, double dy) {
  if (appearance == nullptr || !appearance->framePath || appearance->framePath->isEmpty()) return;
  const VKGradientPaint &paint = isStroke ? appearance->stroke.gradient : appearance->fill.gradient;
  if (gradientStops(paint.color) == nullptr) return;
  const int group = isStroke ? kVKBlendStroke : kVKBlendFill;
  const CanvasGradient gradient = gradientOf(paint.color, gradientOpacity(appearance, group));
  if (gradient.stops.empty()) return;
  const CanvasPath &path = *appearance->framePath;
  canvas.saveState();
  concatItemMatrix(canvas, appearance, dx, dy);
  if (isStroke) {
    const VKStrokeState &stroke = appearance->stroke;
    // This reads strokeWidth, not the weight inside the stroke state. Code that builds an
    // appearance has to set both, as VKDrawColumnRule does.
    const double weight = appearance->strokeWidth;
    if (!(weight > 0) || !std::isfinite(weight)) {
      canvas.restoreState();
      return;
    }
    applyLineStyle(canvas, stroke);
    setDash(canvas, VKDashPatternForStroke(appearance, weight));
    // Alignment sets the line width and may add a clip, so it has to come before the bounds are
    // measured. The dash pattern above uses the plain weight, not the doubled width.
    applyAlignment(canvas, path, stroke.alignment, weight);
    setBlendMode(canvas, appearance, group);
    const CanvasRect bounds = intersect(canvas.strokeBounds(path), canvas.clipBounds());
    drawGradient(canvas, gradient, bounds, isRadialGradient(paint.color), paint, &path);
  } else {
    canvas.clipToPath(path);
    setBlendMode(canvas, appearance, group);
    drawGradient(canvas, gradient, canvas.clipBounds(), isRadialGradient(paint.color), paint,
                 nullptr);
  }
  canvas.restoreState();
}

// Picks the way a stroke is drawn. A nonzero stroke type takes precedence over a gradient, and
// both of those branches return before the arrowheads, which are drawn only after a plain solid
// stroke.
void VKStrokeItemPath(Canvas &canvas, const VKItemAppearance *appearance, const VKColor *color,
                      bool arrowheads, double dx, double dy, double weight) {
  if (appearance == nullptr || !appearance->framePath || appearance->framePath->isEmpty()) return;
  if (!(weight > 0) || !std::isfinite(weight)) return;
  const VKStrokeState &stroke = appearance->stroke;
  if (stroke.strokeType != 0) {
    VKStrokeItemMultiLine(canvas, appearance, color, dx, dy, weight);
    return;
  }
  if (gradientStops(stroke.gradient.color) != nullptr) {
    VKDrawItemGradient(canvas, appearance, true, dx, dy);
    return;
  }
  const CanvasPath &path = *appearance->framePath;
  canvas.saveState();
  concatItemMatrix(canvas, appearance, dx, dy);
  setDash(canvas, VKDashPatternForStroke(appearance, weight));
  applyLineStyle(canvas, stroke);
  const CanvasColor strokeColor = colorOr(color, {0, 0, 0, 1});
  canvas.setStrokeColor(strokeColor);
  setBlendMode(canvas, appearance, kVKBlendStroke);
  applyAlignment(canvas, path, stroke.alignment, weight);
  canvas.strokePath(path);
  // The state is restored before the arrowheads because each one applies the item matrix itself,
  // and the clip of an inside or outside stroke would otherwise cut into them.
  canvas.restoreState();
  if (!arrowheads) return;
  // Each arrowhead drawn in place of the frame path: open kinds 7 and 9 are
  // stroked, every other kind filled in the stroke colour.
  const VKCanvasPath *heads[2] = {&stroke.leftArrowHeadPath, &stroke.rightArrowHeadPath};
  const int32_t kinds[2] = {stroke.leftLineEnd(), stroke.rightLineEnd()};
  for (int side = 0; side < 2; ++side) {
    if (!*heads[side] || (*heads[side])->isEmpty()) continue;
    // Works on a copy, so the item keeps its own path. Type 0 and alignment 0 send the nested call
    // down the plain, centred branch, and passing false for arrowheads stops it from recursing
    // again.
    VKItemAppearance head = *appearance;
    head.framePath = *heads[side];
    head.stroke.strokeType = 0;
    head.stroke.alignment = 0;
    if (kinds[side] == 7 || kinds[side] == 9) {
      VKStrokeItemPath(canvas, &head, color, false, dx, dy, weight);
    } else {
      canvas.saveState();
      concatItemMatrix(canvas, &head, dx, dy);
      canvas.setFillColor(strokeColor);
      setBlendMode(canvas, &head, kVKBlendStroke);
      canvas.fillPath(**heads[side]);
      canvas.restoreState();
    }
  }
}

// Layers the lines from widest to narrowest: the whole width in the stroke colour, then the gap
// colour over it, then for some types a thinner stroke line on top.
void VKStrokeItemMultiLine(Canvas &canvas, const VKItemAppearance *appearance, const VKColor *color,
                           double dx, double dy, double W) {
  if (appearance == nullptr || !appearance->framePath || appearance->framePath->isEmpty()) return;
  if (!(W > 0) || !std::isfinite(W)) return;
  const VKStrokeState &stroke = appearance->stroke;
  const CanvasPath &path = *appearance->framePath;
  const double opacity = gradientOpacity(appearance, kVKBlendStroke);
  const bool hasStrokeGradient = gradientStops(stroke.gradient.color) != nullptr;
  const bool hasGapGradient = gradientStops(stroke.gapGradient.color) != nullptr;
  const CanvasGradient strokeGradient =
      hasStrokeGradient ? gradientOf(stroke.gradient.color, opacity) : CanvasGradient{};
  const CanvasGradient gapGradient =
      hasGapGradient ? gradientOf(stroke.gapGradient.color, opacity) : CanvasGradient{};
  const bool strokeRadial = isRadialGradient(stroke.gradient.color);
  const bool gapRadial = isRadialGradient(stroke.gapGradient.color);
  const CanvasColor strokeColor = colorOr(color, {0, 0, 0, 1});
  CanvasColor gapColor;
  const bool hasGapColor = VKCanvasColorOf(stroke.gapColor, &gapColor);

  canvas.saveState();
  // Set once on the outer state. The save in VKStrokePathLine inherits it, so all the layers blend
  // the same way.
  setBlendMode(canvas, appearance, kVKBlendStroke);
  auto strokeLine = [&](const CanvasMatrix &transform, double width) {
    VKStrokePathLine(canvas, appearance, path, transform, &strokeColor,
                     hasStrokeGradient ? &strokeGradient : nullptr, strokeRadial, width);
  };
  auto gapLine = [&](const CanvasMatrix &transform, double width) {
    VKStrokePathLine(canvas, appearance, path, transform, &gapColor,
                     hasGapGradient ? &gapGradient : nullptr, gapRadial, width);
  };
  const CanvasMatrix plain{1, 0, 0, 1, dx, dy};
  strokeLine(plain, W);
  const int32_t type = stroke.strokeType;
  // Other types, including the dashed and dotted ones, consist of the first line alone, and so
  // does a type from 1 to 7 without a gap colour or gradient.
  if (type >= 1 && type <= 7 && (hasGapColor || hasGapGradient)) {
    const CanvasRect box = pathPointBounds(path);
    const double h = W / 6;
    switch (type) {
      // At W 6 the gap is 2 wide, leaving two lines of 2.
      case 1:
        gapLine(plain, W / 3);
        break;
      case 2:
      case 4: {
        // The shift is made by scaling the path relative to its box, which needs two nonzero
        // sides. For a flat path only the full-width line is drawn.
        if (!(box.width > 0) || !(box.height > 0)) break;
        const double sign = type == 2 ? -1 : 1;
        const double sx = (box.width + sign * h) / box.width;
        const double sy = (box.height + sign * h) / box.height;
        if (!(sx > 0) || !(sy > 0)) break;
        // The offset h and the width are divided by the scale because the canvas scales both
        // again. With W 6 on a box 100 wide, type 2 has sx 0.99, and a width of 2 is passed as
        // about 2.02 to come out as 2 across that axis.
        gapLine({sx, 0, 0, sy, dx - sign * h / sx, dy - sign * h / sy}, W / 3 / sx);
        break;
      }
      case 3:
        gapLine(plain, 3 * W / 7);
        strokeLine(plain, W / 7);
        break;
      // At W 10 the bands are 1.5, 2, 3, 2, 1.5: a thick line between two thin ones.
      case 5:
        gapLine(plain, 0.7 * W);
        strokeLine(plain, 0.3 * W);
        break;
      case 6:
        gapLine(plain, 0.7 * W);
        break;
      // At W 10 the bands are 1.5, 2.75, 1.5, 2.75, 1.5: three equal lines.
      case 7:
        gapLine(plain, 0.7 * W);
        strokeLine(plain, 0.15 * W);
        break;
      default:
        break;
    }
  }
  canvas.restoreState();
}

// Draws the rule as a two-point item through VKStrokeItemPath, so that stroke types and gradients
// work as they do for frames. The points are used as given, since the rotation is replaced by the
// identity and the offset is 0.
void VKDrawColumnRule(Canvas &canvas, const VKItemAppearance &appearance,
                      const VKColumnRuleRec &rule, CanvasPoint start, CanvasPoint end,
                      const VKObject *color) {
  const double width = rule.ColumnRuleStrokeWidth;
  if (!(width > 0) || !std::isfinite(width)) return;
  // The copy keeps the item's blending, while the fresh stroke state drops its dashes, corners,
  // alignment and arrowheads.
  VKItemAppearance line = appearance;
  line.stroke = VKStrokeState{};
  CanvasPath path;
  path.moveTo(start.x, start.y);
  path.lineTo(end.x, end.y);
  line.framePath = path;
  line.rotationMatrix = {1, 0, 0, 1, 0, 0};
  line.stroke.flatness = 0.6;
  line.stroke.miterLimit = 4;
  line.stroke.weight = width;
  line.strokeWidth = width;
  line.stroke.strokeType = rule.ColumnRuleStrokeType;
  const VKColor *solid = nullptr;
  if (gradientStops(color) != nullptr) {
    // A gradient travels inside the stroke state, where the stroke code looks for it, and the
    // solid colour stays null.
    line.stroke.gradient.color = color;
    line.stroke.gradient.percent = 100;
  } else {
    solid = static_cast<const VKColor *>(color);
  }
  VKStrokeItemPath(canvas, &line, solid, false, 0, 0, width);
}

CanvasPoint VKSnapPoint(CanvasPoint point) {
  auto snap = [](double value) {
    const double whole = std::trunc(value);
    return value < 0 ? whole - 0.5 : whole + 0.5;
  };
  return {snap(point.x), snap(point.y)};
}

// The size is truncated on its own, not derived from a snapped far corner: {10.7, 4.2, 20.9, 8.5}
// becomes {10.5, 4.5, 20, 8}.
VKCGRect VKSnapRect(const VKCGRect &rect) {
  const CanvasPoint origin = VKSnapPoint({rect.x, rect.y});
  return {origin.x, origin.y, std::trunc(rect.width), std::trunc(rect.height)};
}

// The canvas state is not saved here, so the fill colour stays set after the call.
void VKFillRectColor(Canvas &canvas, const VKCGRect &rect, const VKColor *color) {
  const VKCGRect snapped = VKSnapRect(rect);
  canvas.setFillColor(colorOr(color, {1, 1, 1, 1}));
  canvas.fillRect({snapped.x, snapped.y, snapped.width, snapped.height});
}

void VKStrokeRectFrame(Canvas &canvas, const VKCGRect &rect, const VKColor *color,
                       double lineWidth) {
  const VKCGRect snapped = VKSnapRect(rect);
  // The cap, join, miter limit and flatness are all set explicitly, so earlier line styles do not
  // show. The caller's dash and blend mode still apply.
  canvas.saveState();
  canvas.setStrokeColor(colorOr(color, {0, 0, 0, 1}));
  canvas.setLineWidth(lineWidth);
  canvas.setLineCap(CanvasLineCap::butt);
  canvas.setLineJoin(CanvasLineJoin::miter);
  canvas.setMiterLimit(4);
  canvas.setFlatness(0.6);
  canvas.strokeRect({snapped.x, snapped.y, snapped.width, snapped.height});
  canvas.restoreState();
}

// Strokes an open line of two segments just outside the rectangle, along one horizontal edge and
// then the right edge. The flipped flag chooses the edge at y + h instead of the one at y.
void VKDrawPageEdgeLine(Canvas &canvas, const VKCGRect &rect, const VKColor *color, bool flipped,
                        double lineWidth) {
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  CanvasPoint points[3];
  if (flipped) {
    points[0] = {x + 2, y + h + 1};
    points[1] = {x + w + 1, y + h + 2};
    points[2] = {x + w + 1, y + 2};
  } else {
    // For {0, 0, 100, 50} these are (1, -1), (101, -1) and (101, 49), which snap to (1.5, -1.5),
    // (101.5, -1.5) and (101.5, 49.5).
    points[0] = {x + 1, y - 1};
    points[1] = {x + w + 1, y - 1};
    points[2] = {x + w + 1, y + h - 1};
  }
  CanvasPath path;
  for (int index = 0; index < 3; ++index) {
    const CanvasPoint p = VKSnapPoint(points[index]);
    if (index == 0)
      path.moveTo(p.x, p.y);
    else
      path.lineTo(p.x, p.y);
  }
  canvas.saveState();
  canvas.setLineWidth(lineWidth);
  canvas.setLineCap(CanvasLineCap::butt);
  canvas.setLineJoin(CanvasLineJoin::miter);
  canvas.setMiterLimit(4);
  canvas.setFlatness(0.6);
  canvas.setStrokeColor(colorOr(color, {0, 0, 0, 1}));
  canvas.strokePath(path);
  canvas.restoreState();
}

// Negative insets enlarge the rectangle. Nothing is clamped, so an inset of 6 on a width of 10
// gives a width of -2.
VKCGRect VKCGRectInset(const VKCGRect &rect, double dx, double dy) {
  return {rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
}

// Goes from edges to origin and size: top 10, left 20, bottom 40, right 100 becomes {20, 10, 80,
// 30}.
VKCGRect VKRectToNSRect(const VKRect &rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The fields of VKRect run top, left, bottom, right, so dy comes before dx in the initialiser.
VKRect VKRectInset(const VKRect &rect, double dx, double dy) {
  return {rect.top + dy, rect.left + dx, rect.bottom - dy, rect.right - dx};
}

// Flattens a path into one entry for each element, in path order, with type codes 0 for a move, 1
// for a line, 3 for a curve and 4 for a close.
std::vector<VKPathElement> VKPathToPointData(const CanvasPath &path) {
  std::vector<VKPathElement> elements;
  for (const CanvasPath::Element &element : path.elements()) {
    VKPathElement entry;
    switch (element.kind) {
      case CanvasPath::Kind::moveTo:
      case CanvasPath::Kind::lineTo:
        entry.type = element.kind == CanvasPath::Kind::moveTo ? 0 : 1;
        // A move or line has a single point, and it is copied into both control points as well, so
        // that all three hold a real position.
        entry.end = entry.control1 = entry.control2 = element.points[0];
        break;
      case CanvasPath::Kind::curveTo:
        entry.type = 3;
        entry.curve = 1;
        entry.control1 = element.points[0];
        entry.control2 = element.points[1];
        entry.end = element.points[2];
        break;
      case CanvasPath::Kind::close:
        entry.type = 4;
        break;
    }
    elements.push_back(entry);
  }
  return elements;
}

CanvasPath VKPathCreate() { return CanvasPath(); }

// Together with the line, curve and close functions below, this rebuilds a path from such entries.
// The entry's type is not checked, so the caller has to choose the function that matches it.
void VKPathMoveTo(CanvasPath &path, const VKPathElement &element) {
  path.moveTo(element.end.x, element.end.y);
}

void VKPathLineTo(CanvasPath &path, const VKPathElement &element) {
  path.lineTo(element.end.x, element.end.y);
}

void VKPathCurveTo(CanvasPath &path, const VKPathElement &element) {
  path.curveTo(element.control1.x, element.control1.y, element.control2.x, element.control2.y,
               element.end.x, element.end.y);
}

void VKPathClose(CanvasPath &path) { path.close(); }
