/*
 * Draws paths, gradients, images and one-bit masks on a cairo context, keeping colours, blend mode
 * and shadow in its own stack, states_, beside cairo's. Drawing calls check their input and hand a
 * callback to perform, which runs it straight on the context or, for a shadow or an exact
 * plusDarker on an ARGB32 image, inside a group that paintShadow and composePlusDarker then use.
 * The two stacks have to move together: an entry above the bottom one stands for a cairo_save or a
 * cairo_push_group, and opensGroup tells which. A cairo error is permanent for its context, so
 * once one occurs ready() stays false and drawing does nothing.
 */
#include "platform/canvas/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imageio/CairoImageSurface.h"

namespace ardix::platform {

namespace {

// False as soon as one value is NaN or infinite. Callers drop such input before it reaches cairo,
// where a bad matrix would put the context into an error it cannot leave.
bool Finite(std::initializer_list<double> values) {
  for (double value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

bool FiniteColor(const CanvasColor &color) {
  return Finite({color.red, color.green, color.blue, color.alpha});
}

// Moves a value to the nearer bound: 1.5 gives 1 and -0.2 gives 0. NaN is not dealt with here, so
// the colour setters test with FiniteColor first.
double Unit(double value) { return std::clamp(value, 0.0, 1.0); }

// The switch has no default case, which lets a compiler report a mode that has been added without
// an operator.
cairo_operator_t OperatorFor(CanvasBlendMode mode) {
  switch (mode) {
    case CanvasBlendMode::normal:
      return CAIRO_OPERATOR_OVER;
    case CanvasBlendMode::multiply:
      return CAIRO_OPERATOR_MULTIPLY;
    case CanvasBlendMode::screen:
      return CAIRO_OPERATOR_SCREEN;
    case CanvasBlendMode::overlay:
      return CAIRO_OPERATOR_OVERLAY;
    case CanvasBlendMode::softLight:
      return CAIRO_OPERATOR_SOFT_LIGHT;
    case CanvasBlendMode::hardLight:
      return CAIRO_OPERATOR_HARD_LIGHT;
    case CanvasBlendMode::colorDodge:
      return CAIRO_OPERATOR_COLOR_DODGE;
    case CanvasBlendMode::colorBurn:
      return CAIRO_OPERATOR_COLOR_BURN;
    case CanvasBlendMode::darken:
      return CAIRO_OPERATOR_DARKEN;
    case CanvasBlendMode::lighten:
      return CAIRO_OPERATOR_LIGHTEN;
    case CanvasBlendMode::difference:
      return CAIRO_OPERATOR_DIFFERENCE;
    case CanvasBlendMode::exclusion:
      return CAIRO_OPERATOR_EXCLUSION;
    case CanvasBlendMode::hue:
      return CAIRO_OPERATOR_HSL_HUE;
    case CanvasBlendMode::saturation:
      return CAIRO_OPERATOR_HSL_SATURATION;
    case CanvasBlendMode::color:
      return CAIRO_OPERATOR_HSL_COLOR;
    case CanvasBlendMode::luminosity:
      return CAIRO_OPERATOR_HSL_LUMINOSITY;
    // Where it cannot be composed exactly (a PDF page), multiply stands in.
    case CanvasBlendMode::plusDarker:
      return CAIRO_OPERATOR_MULTIPLY;
  }
  // Reached by a value that is no enumerator; it draws as normal does.
  return CAIRO_OPERATOR_OVER;
}

// Three horizontal and three vertical box-blur passes of an 8-bit mask, each
// box 2 * radius + 1 wide, which together come close to a Gaussian blur.
void BlurMask(uint8_t *data, int width, int height, int stride, int radius) {
  // A box of radius 0 is one sample wide and would change nothing.
  if (radius < 1) return;
  int longest = std::max(width, height);
  // One buffer serves rows and columns alike, so it takes the longer side.
  std::vector<uint8_t> line(longest);
  int size = 2 * radius + 1;
  auto blurLine = [&](auto at, int count) {
    for (int pass = 0; pass < 3; ++pass) {
      // The pass reads from this copy, because at(i) is overwritten while the moving sum still has
      // to subtract the old value.
      for (int i = 0; i < count; ++i) line[i] = at(i);
      int sum = 0;
      // Samples outside the mask count as 0.
      for (int i = -radius; i <= radius; ++i)
        if (i >= 0 && i < count) sum += line[i];
      for (int i = 0; i < count; ++i) {
        // Adding size / 2 rounds to the nearest value. With radius 1, a lone 255 becomes 85 85 85
        // after one pass and 28 57 85 57 28 after two. The sum is at most 255 * size, so the
        // result fits a byte.
        at(i) = static_cast<uint8_t>((sum + size / 2) / size);
        // Moving the box from i to i + 1 drops one sample and takes in one, so the cost of a pass
        // does not grow with the radius. Positions outside the line were not added and must not be
        // subtracted either.
        int leaving = i - radius, entering = i + radius + 1;
        if (leaving >= 0) sum -= line[leaving];
        if (entering < count) sum += line[entering];
      }
    }
  };
  for (int y = 0; y < height; ++y) {
    // Widened to 64 bits before the multiplication, so that a large mask cannot overflow int.
    uint8_t *row = data + static_cast<int64_t>(y) * stride;
    blurLine([row](int i) -> uint8_t & { return row[i]; }, width);
  }
  // The columns work on the rows' result; a box blur splits into the two directions, so together
  // they blur by a square box.
  for (int x = 0; x < width; ++x) {
    blurLine([data, x,
              stride](int i) -> uint8_t & { return data[static_cast<int64_t>(i) * stride + x]; },
             height);
  }
}

// Half the width of the boxes whose three passes stand for a Gaussian blur
// of standard deviation radius / 2.
int BoxRadiusForBlur(double blurRadius) {
  double sigma = blurRadius / 2;
  // The factor 3 * sqrt(2 * pi) / 4 is about 1.88. A blur radius of 10 gives sigma 5, then 9.4 +
  // 0.5 rounded down, so 9, and a box radius of 4, which is again a box 9 wide.
  int box = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
  // Boxes under 2 mean no blur: a blur radius of 1 gives 0.94 + 0.5, so 1, and returns 0. A blur
  // radius of 2 gives a box of 2 and returns 1, which BlurMask widens to 3 samples.
  return box < 2 ? 0 : box / 2;
}

}  // namespace

// Takes a reference of its own, which the destructor gives back; the caller keeps and releases the
// one it has.
Canvas::Canvas(cairo_t *context, double baseScale) {
  if (context != nullptr) adoptContext(cairo_reference(context), baseScale);
}

Canvas::~Canvas() {
  if (context_ != nullptr) {
    // The context may live on with other holders, so open saves and groups are closed before this
    // reference goes; an open group would otherwise keep catching their drawing.
    unwindStates();
    cairo_destroy(context_);
  }
}

// Takes over the caller's reference without adding one, which is why the constructor calls
// cairo_reference first. A scale that is zero, negative or not finite becomes 1.
void Canvas::adoptContext(cairo_t *context, double baseScale) {
  context_ = context;
  baseScale_ = std::isfinite(baseScale) && baseScale > 0 ? baseScale : 1;
}

bool Canvas::isValid() const { return ready(); }

bool Canvas::ready() const {
  return context_ != nullptr && cairo_status(context_) == CAIRO_STATUS_SUCCESS;
}

// Null for a failed context as well as for a missing one, so callers need a single test.
cairo_t *Canvas::context() const { return ready() ? context_ : nullptr; }

// The callback runs through perform, so the current blend mode and shadow apply to what it draws.
// The save and restore keep its matrix, clip and source changes from leaking out, provided it
// balances its own saves; cairo's current path is not part of the saved state. It is not called at
// all when the context is unusable.
void Canvas::drawWithContext(const std::function<void(cairo_t *)> &draw) {
  if (!draw) return;
  perform([&draw](cairo_t *context) {
    cairo_save(context);
    draw(context);
    cairo_restore(context);
  });
}

void Canvas::saveState() {
  if (!ready()) return;
  cairo_save(context_);
  State state = states_.back();
  // The copied entry may be the one that opened a group, but this one stands for a plain
  // cairo_save, and restoreState would refuse to undo it if the flag stayed set.
  state.opensGroup = false;
  states_.push_back(state);
}

void Canvas::restoreState() {
  // The bottom entry has no matching cairo_save, and a group has to end through
  // endTransparencyGroup. An unmatched cairo_restore would put the context into a permanent error.
  if (!ready() || states_.size() < 2 || states_.back().opensGroup) return;
  cairo_restore(context_);
  states_.pop_back();
}

// Closes everything above the bottom entry, innermost first. Open groups are painted at full
// opacity, not thrown away.
void Canvas::unwindStates() {
  while (states_.size() > 1) {
    if (states_.back().opensGroup) {
      // Pops the group's entry itself, so the loop still gets shorter.
      endTransparencyGroup(1);
    } else {
      if (context_ != nullptr) cairo_restore(context_);
      states_.pop_back();
    }
    // A failed context keeps no usable stack; start again from the bottom.
    if (!ready()) states_.resize(1);
  }
}

// Brings the canvas back to its bottom state. The unwinding has to come first: inside an open
// group, the matrix and clip calls below would act on the group and be lost when it ends. Settings
// kept by cairo, such as line width and dash, are not reset here beyond what the unwinding
// restores.
void Canvas::resetState() {
  unwindStates();
  states_.front() = State{};
  if (!ready()) return;
  cairo_identity_matrix(context_);
  // Applied to a fresh identity matrix, so the base scale does not build up over repeated resets.
  if (baseScale_ != 1) cairo_scale(context_, baseScale_, baseScale_);
  cairo_reset_clip(context_);
  cairo_new_path(context_);
}

void Canvas::translate(double x, double y) {
  if (ready() && Finite({x, y})) cairo_translate(context_, x, y);
}

void Canvas::scale(double sx, double sy) {
  // A zero factor would make the matrix impossible to invert, which cairo treats as a permanent
  // error. Negative factors pass and mirror the drawing.
  if (ready() && Finite({sx, sy}) && sx != 0 && sy != 0) cairo_scale(context_, sx, sy);
}

void Canvas::rotate(double radians) {
  if (ready() && std::isfinite(radians)) cairo_rotate(context_, radians);
}

void Canvas::concat(const CanvasMatrix &m) {
  if (!ready() || !Finite({m.a, m.b, m.c, m.d, m.tx, m.ty})) return;
  // Finite entries can still overflow in these products, so the determinant is tested for that as
  // well as for 0, the sign of a matrix that cannot be inverted.
  double determinant = m.a * m.d - m.b * m.c;
  if (!std::isfinite(determinant) || determinant == 0) return;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.tx, m.ty);
  // The new matrix acts on coordinates first and the existing one after it, as with translate,
  // scale and rotate.
  cairo_transform(context_, &matrix);
}

CanvasMatrix Canvas::currentMatrix() const {
  if (!ready()) return {};
  cairo_matrix_t matrix;
  cairo_get_matrix(context_, &matrix);
  // Holds everything set on the context, including the base scale and transforms made before the
  // canvas took it over. The fields follow the same order as in concat.
  return {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0};
}

// The colour is kept in the state and handed to cairo when something is filled, since gradients
// and images replace cairo's one source in between. A colour with a non-finite part leaves the old
// one in place.
void Canvas::setFillColor(const CanvasColor &color) {
  if (FiniteColor(color))
    states_.back().fill = {Unit(color.red), Unit(color.green), Unit(color.blue), Unit(color.alpha)};
}

void Canvas::setStrokeColor(const CanvasColor &color) {
  if (FiniteColor(color))
    states_.back().stroke = {Unit(color.red), Unit(color.green), Unit(color.blue),
                             Unit(color.alpha)};
}

// Line settings live in cairo's own state, not in states_; cairo_save and cairo_restore carry
// them. A width of 0 is accepted.
void Canvas::setLineWidth(double width) {
  if (ready() && std::isfinite(width) && width >= 0) cairo_set_line_width(context_, width);
}

void Canvas::setLineCap(CanvasLineCap cap) {
  if (!ready()) return;
  cairo_set_line_cap(context_, cap == CanvasLineCap::round    ? CAIRO_LINE_CAP_ROUND
                               : cap == CanvasLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                              : CAIRO_LINE_CAP_BUTT);
}

void Canvas::setLineJoin(CanvasLineJoin join) {
  if (!ready()) return;
  cairo_set_line_join(context_, join == CanvasLineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                                : join == CanvasLineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                : CAIRO_LINE_JOIN_MITER);
}

void Canvas::setMiterLimit(double limit) {
  // A miter limit is the ratio of miter length to line width, which is at least 1 at any join.
  if (ready() && std::isfinite(limit) && limit >= 1) cairo_set_miter_limit(context_, limit);
}

// Unusable lengths turn dashes off instead of leaving the previous pattern in force.
void Canvas::setLineDash(const std::vector<double> &lengths, double phase) {
  if (!ready()) return;
  double total = 0;
  bool usable = !lengths.empty();
  for (double length : lengths) {
    if (!std::isfinite(length) || length < 0)
      usable = false;
    else
      total += length;
  }
  // cairo answers a negative length, or a pattern whose lengths are all 0, with a permanent error.
  // So {4, 0} passes with a total of 4, while {0, 0} and {4, -1} give a solid line. The sum of
  // finite lengths can itself overflow, hence the last test.
  if (!usable || !(total > 0) || !std::isfinite(total)) {
    cairo_set_dash(context_, nullptr, 0, 0);
    return;
  }
  cairo_set_dash(context_, lengths.data(), static_cast<int>(lengths.size()),
                 std::isfinite(phase) ? phase : 0);
}

void Canvas::setFlatness(double flatness) {
  // cairo's tolerance is the allowed distance, in device units, between a curve and the line
  // segments that replace it; a larger value draws coarser curves.
  if (ready() && std::isfinite(flatness) && flatness > 0) cairo_set_tolerance(context_, flatness);
}

void Canvas::setBlendMode(CanvasBlendMode mode) {
  // Compared as a number, since a cast can put any value into the enum. The test relies on
  // plusDarker having the highest value; a mode added after it would be turned into normal.
  int32_t code = static_cast<int32_t>(mode);
  states_.back().blend = code >= 0 && code <= static_cast<int32_t>(CanvasBlendMode::plusDarker)
                             ? mode
                             : CanvasBlendMode::normal;
}

// An unusable shadow leaves the earlier one, and its flag, as they were. Offset and blur radius
// are later multiplied by the base scale only, so the current matrix does not alter them.
void Canvas::setShadow(const CanvasShadow &shadow) {
  if (!Finite({shadow.offset.x, shadow.offset.y, shadow.blurRadius}) ||
      !FiniteColor(shadow.color) || shadow.blurRadius < 0) {
    return;
  }
  State &state = states_.back();
  state.shadow = shadow;
  state.shadow.color = {Unit(shadow.color.red), Unit(shadow.color.green), Unit(shadow.color.blue),
                        Unit(shadow.color.alpha)};
  state.hasShadow = true;
}

// The flag is enough, as perform looks at the other shadow values only while it is set.
void Canvas::clearShadow() { states_.back().hasShadow = false; }

// Replaces the context's current path, since it starts a new one before adding the elements. It
// does not test the context, so callers do that first. Points are transformed by the matrix in
// force now.
void Canvas::appendPath(const CanvasPath &path) const {
  cairo_new_path(context_);
  for (const CanvasPath::Element &element : path.elements()) {
    // Moves and lines use the first point, curves all three (two control points, then the end),
    // and a close uses none.
    const CanvasPoint *p = element.points;
    switch (element.kind) {
      case CanvasPath::Kind::moveTo:
        cairo_move_to(context_, p[0].x, p[0].y);
        break;
      case CanvasPath::Kind::lineTo:
        cairo_line_to(context_, p[0].x, p[0].y);
        break;
      case CanvasPath::Kind::curveTo:
        cairo_curve_to(context_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case CanvasPath::Kind::close:
        cairo_close_path(context_);
        break;
    }
  }
}

void Canvas::fillPath(const CanvasPath &path, CanvasFillRule rule) {
  if (!ready() || path.isEmpty()) return;
  CanvasColor color = states_.back().fill;
  // The callback's context is context_ itself, redirected to a group when perform needs one, so
  // appendPath reaches the same target.
  perform([&](cairo_t *context) {
    appendPath(path);
    cairo_set_fill_rule(context, rule == CanvasFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                 : CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
    cairo_fill(context);
  });
}

void Canvas::strokePath(const CanvasPath &path) {
  if (!ready() || path.isEmpty()) return;
  CanvasColor color = states_.back().stroke;
  perform([&](cairo_t *context) {
    appendPath(path);
    cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
    cairo_stroke(context);
  });
}

void Canvas::fillRect(const CanvasRect &rect) {
  CanvasPath path;
  path.addRect(rect);
  fillPath(path);
}

void Canvas::strokeRect(const CanvasRect &rect) {
  CanvasPath path;
  path.addRect(rect);
  strokePath(path);
}

// A clip can only shrink: cairo intersects it with the one in force. Restoring a saved state or
// calling resetState widens it again.
void Canvas::clipToPath(const CanvasPath &path, CanvasFillRule rule) {
  if (!ready()) return;
  // An empty path clips everything away, as an empty clip area should.
  appendPath(path);
  cairo_set_fill_rule(context_, rule == CanvasFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                : CAIRO_FILL_RULE_WINDING);
  cairo_clip(context_);
}

void Canvas::clipToRect(const CanvasRect &rect) {
  // Returns before clipToPath, so that bad numbers leave the clip unchanged.
  if (!rect.isFinite()) return;
  CanvasPath path;
  path.addRect(rect);
  clipToPath(path);
}

// The clip's bounding box in the coordinates of the current matrix; under a rotation it can be
// larger than the clip itself.
CanvasRect Canvas::clipBounds() const {
  if (!ready()) return {};
  double x1, y1, x2, y2;
  cairo_clip_extents(context_, &x1, &y1, &x2, &y2);
  return {x1, y1, x2 - x1, y2 - y1};
}

// Takes ownership of the pattern and releases it whether or not anything was drawn. Without a
// stroke path the gradient fills the whole clip area.
void Canvas::paintGradient(cairo_pattern_t *pattern, const CanvasGradient &gradient,
                           const CanvasPath *stroke) {
  if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
    for (const CanvasGradientStop &stop : gradient.stops) {
      // A bad stop is left out and the others still count.
      if (!std::isfinite(stop.offset) || !FiniteColor(stop.color)) continue;
      const CanvasColor &c = stop.color;
      cairo_pattern_add_color_stop_rgba(pattern, Unit(stop.offset), Unit(c.red), Unit(c.green),
                                        Unit(c.blue), Unit(c.alpha));
    }
    // PAD carries the end colours on beyond the gradient's ends; NONE leaves that area
    // transparent.
    cairo_pattern_set_extend(pattern, gradient.extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    // perform runs the callback before it returns, so the captured pattern and path pointers are
    // still valid.
    perform([this, pattern, stroke](cairo_t *context) {
      cairo_set_source(context, pattern);
      if (stroke != nullptr) {
        appendPath(*stroke);
        cairo_stroke(context);
      } else {
        cairo_paint(context);
      }
    });
  }
  cairo_pattern_destroy(pattern);
}

void Canvas::drawLinearGradient(const CanvasGradient &gradient, CanvasPoint start,
                                CanvasPoint end) {
  // The pattern is created after this test, so an early return leaves nothing to release.
  if (!ready() || gradient.stops.empty() || !Finite({start.x, start.y, end.x, end.y})) return;
  paintGradient(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient);
}

void Canvas::drawRadialGradient(const CanvasGradient &gradient, CanvasPoint startCenter,
                                double startRadius, CanvasPoint endCenter, double endRadius) {
  if (!ready() || gradient.stops.empty() ||
      !Finite({startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius}) ||
      startRadius < 0 || endRadius < 0) {
    return;
  }
  paintGradient(cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x,
                                            endCenter.y, endRadius),
                gradient);
}

void Canvas::strokePathWithLinearGradient(const CanvasPath &path, const CanvasGradient &gradient,
                                          CanvasPoint start, CanvasPoint end) {
  if (!ready() || path.isEmpty() || gradient.stops.empty() ||
      !Finite({start.x, start.y, end.x, end.y}))
    return;
  paintGradient(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient, &path);
}

void Canvas::strokePathWithRadialGradient(const CanvasPath &path, const CanvasGradient &gradient,
                                          CanvasPoint startCenter, double startRadius,
                                          CanvasPoint endCenter, double endRadius) {
  if (!ready() || path.isEmpty() || gradient.stops.empty() ||
      !Finite({startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius}) ||
      startRadius < 0 || endRadius < 0) {
    return;
  }
  paintGradient(cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x,
                                            endCenter.y, endRadius),
                gradient, &path);
}

// Measures what strokePath would cover with the current line width, caps, joins and dash, in the
// current matrix's coordinates and regardless of the clip. The context's current path is lost.
CanvasRect Canvas::strokeBounds(const CanvasPath &path) const {
  if (!ready() || path.isEmpty()) return {};
  cairo_save(context_);
  cairo_new_path(context_);
  appendPath(path);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_stroke_extents(context_, &x1, &y1, &x2, &y2);
  // cairo_restore does not bring back or clear the path, so the measured one is removed by hand;
  // the next drawing must not pick it up.
  cairo_new_path(context_);
  cairo_restore(context_);
  // Written as negated comparisons, so an area without width or height gives the empty result.
  if (!Finite({x1, y1, x2, y2}) || !(x2 > x1) || !(y2 > y1)) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

void Canvas::drawImage(const BitmapImage &image, const CanvasRect &rect, double opacity) {
  if (!ready() || image.width < 1 || image.height < 1) return;
  // Has to stay alive until drawSurface has finished with the cairo surface it provides.
  CairoImageSurface surface(image);
  drawSurface(surface.surface(), rect, opacity);
}

// Scales the whole surface to fill the rectangle, through perform, so blend mode and shadow apply.
// The surface stays the caller's.
void Canvas::drawSurface(cairo_surface_t *surface, const CanvasRect &rect, double opacity) {
  if (!ready() || surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      !rect.isFinite() || rect.width == 0 || rect.height == 0 || !std::isfinite(opacity)) {
    return;
  }
  double width = 0, height = 0;
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
  } else {
    double x1, y1, x2, y2;
    // Surfaces other than images have no common size call; the clip of a fresh context on them
    // spans their whole area.
    cairo_t *probe = cairo_create(surface);
    cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
    cairo_destroy(probe);
    width = x2 - x1;
    height = y2 - y1;
  }
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
  double alpha = Unit(opacity);
  perform([&](cairo_t *context) {
    cairo_save(context);
    cairo_translate(context, rect.x, rect.y);
    // A surface 200 wide drawn into a rectangle 50 wide is scaled by 0.25. The translation comes
    // first, so that the surface's origin lands on the rectangle's corner.
    cairo_scale(context, rect.width / width, rect.height / height);
    // The clip limits the painting to the surface's own area; with the padded edges set below, the
    // edge colours would otherwise run on over everything.
    cairo_rectangle(context, 0, 0, width, height);
    cairo_clip(context);
    cairo_set_source_surface(context, surface, 0, 0);
    // Raster targets sample beyond the edge pixels as the edge colour, so an
    // enlarged image keeps hard edges instead of fading into transparency;
    // PDF viewers sample images themselves, and padding there would enlarge
    // the embedded image.
    if (cairo_surface_get_type(cairo_get_group_target(context)) == CAIRO_SURFACE_TYPE_IMAGE)
      cairo_pattern_set_extend(cairo_get_source(context), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(context, alpha);
    cairo_restore(context);
  });
}

// Tells how many pixels of a raster target the rectangle's sides cover. False means the target is
// no image or a side has no finite length; the outputs are not to be used then, since the width
// may already have been written.
bool Canvas::devicePixelsSpanned(const CanvasRect &rect, int32_t *width, int32_t *height) const {
  if (!ready() || !rect.isFinite() ||
      cairo_surface_get_type(cairo_get_group_target(context_)) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  double xScale = 1, yScale = 1;
  cairo_surface_get_device_scale(cairo_get_group_target(context_), &xScale, &yScale);
  const double deviceScale = std::max(std::abs(xScale), std::abs(yScale));
  // The sides are taken as vectors, so their lengths stay right under rotation and skew, and the
  // translation drops out. With a matrix scale of 2 and a device scale of 1, a rectangle 100 by 50
  // gives 200 and 100.
  double wx = rect.width, wy = 0, hx = 0, hy = rect.height;
  cairo_user_to_device_distance(context_, &wx, &wy);
  cairo_user_to_device_distance(context_, &hx, &hy);
  const double spans[2] = {std::hypot(wx, wy) * deviceScale, std::hypot(hx, hy) * deviceScale};
  int32_t *results[2] = {width, height};
  for (int side = 0; side < 2; ++side) {
    // Beyond the largest image there is no smaller decode to be had.
    if (!std::isfinite(spans[side])) return false;
    *results[side] = static_cast<int32_t>(std::clamp(std::ceil(spans[side]), 1.0, 2147483647.0));
  }
  return true;
}

// Paints the ink through the image's set bits and leaves the backdrop untouched elsewhere. The
// size test makes sure that the 4-byte words hold every row before cairo or memcpy reads them.
void Canvas::drawBilevelImage(const BilevelImage &image, const CanvasRect &rect,
                              const CanvasColor &ink) {
  if (!ready() || image.width < 1 || image.height < 1 || !rect.isFinite() || rect.width == 0 ||
      rect.height == 0 ||
      image.words.size() * 4 <
          static_cast<size_t>(image.stride) * static_cast<size_t>(image.height))
    return;
  perform([&](cairo_t *context) {
    // Asked inside perform, so that a group opened for a shadow counts as the target.
    const bool raster =
        cairo_surface_get_type(cairo_get_group_target(context)) == CAIRO_SURFACE_TYPE_IMAGE;
    // A raster target draws at once, straight from the image's bits; other
    // targets (PDF) may keep the mask until the page ends, so they get a
    // copy of their own.
    cairo_surface_t *mask = nullptr;
    if (raster) {
      // The surface only borrows the bits and is used as a mask, so nothing writes through the
      // cast pointer.
      mask = cairo_image_surface_create_for_data(const_cast<unsigned char *>(image.data()),
                                                 CAIRO_FORMAT_A1, image.width, image.height,
                                                 image.stride);
    } else {
      mask = cairo_image_surface_create(CAIRO_FORMAT_A1, image.width, image.height);
      // One memcpy of all rows is right only when both sides use the same stride; with any other
      // stride the mask is given up and nothing is drawn.
      if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS &&
          cairo_image_surface_get_stride(mask) == image.stride) {
        // cairo asks for a flush before its pixels are changed directly and for mark_dirty
        // afterwards, or it may go on using what it had cached.
        cairo_surface_flush(mask);
        std::memcpy(cairo_image_surface_get_data(mask), image.data(),
                    static_cast<size_t>(image.stride) * static_cast<size_t>(image.height));
        cairo_surface_mark_dirty(mask);
      } else {
        cairo_surface_destroy(mask);
        mask = nullptr;
      }
    }
    if (mask == nullptr || cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
      if (mask != nullptr) cairo_surface_destroy(mask);
      return;
    }
    cairo_save(context);
    cairo_translate(context, rect.x, rect.y);
    cairo_scale(context, rect.width / image.width, rect.height / image.height);
    cairo_rectangle(context, 0, 0, image.width, image.height);
    cairo_clip(context);
    cairo_set_source_rgba(context, Unit(ink.red), Unit(ink.green), Unit(ink.blue), Unit(ink.alpha));
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(mask);
    // As drawSurface does: an enlarged raster keeps hard edges.
    if (raster) cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_mask(context, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(context);
    // This gives up the local reference; cairo holds its own for as long as a target still needs
    // the mask.
    cairo_surface_destroy(mask);
  });
}

// Later drawing goes into a separate layer until endTransparencyGroup paints it as one piece.
void Canvas::beginTransparencyGroup() {
  if (!ready()) return;
  cairo_push_group(context_);
  State state = states_.back();
  state.opensGroup = true;
  // The outer blend mode and shadow apply to the finished group. Left in force here, they would
  // act on each shape inside as well.
  state.blend = CanvasBlendMode::normal;
  state.hasShadow = false;
  states_.push_back(state);
}

void Canvas::endTransparencyGroup(double opacity) {
  // Saves left open inside the group end with it.
  while (states_.size() > 1 && !states_.back().opensGroup) {
    if (ready()) cairo_restore(context_);
    states_.pop_back();
  }
  if (states_.size() < 2 || context_ == nullptr) return;
  // Popped before the painting below, so that perform sees the state from outside the group, with
  // its blend mode and shadow.
  states_.pop_back();
  cairo_pattern_t *group = cairo_pop_group(context_);
  // With an opacity that is not finite the group is dropped unpainted.
  if (ready() && cairo_pattern_status(group) == CAIRO_STATUS_SUCCESS && std::isfinite(opacity)) {
    double alpha = Unit(opacity);
    perform([group, alpha](cairo_t *context) {
      cairo_set_source(context, group);
      cairo_paint_with_alpha(context, alpha);
    });
  }
  cairo_pattern_destroy(group);
}

// Looks at the innermost open group, if there is one, and not at the page below it. The format
// matters because composePlusDarker reads and writes pixels as 32-bit values with alpha. The
// context must be usable; callers check that first.
bool Canvas::targetIsImage() const {
  cairo_surface_t *target = cairo_get_group_target(context_);
  return cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
         cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32;
}

// Tells whether perform would draw without a group of its own. The condition repeats the one in
// perform and the two have to change together.
bool Canvas::drawsDirectly() const {
  if (!ready()) return true;
  const State &state = states_.back();
  return !state.hasShadow && !(state.blend == CanvasBlendMode::plusDarker && targetIsImage());
}

// The one way to the target for drawing calls. The callback must not push or pop states, because
// state below is a reference into states_.
void Canvas::perform(const std::function<void(cairo_t *)> &draw) {
  if (!ready()) return;
  const State &state = states_.back();
  bool exactPlusDarker = state.blend == CanvasBlendMode::plusDarker && targetIsImage();
  if (!state.hasShadow && !exactPlusDarker) {
    // Set before each drawing and not put back, so no drawing relies on the operator an earlier
    // one left.
    cairo_set_operator(context_, OperatorFor(state.blend));
    draw(context_);
    return;
  }
  cairo_push_group(context_);
  // Inside the group shapes are simply laid over one another; the blend mode takes effect once,
  // when the group meets the target.
  cairo_set_operator(context_, CAIRO_OPERATOR_OVER);
  draw(context_);
  cairo_pattern_t *group = cairo_pop_group(context_);
  if (ready() && cairo_pattern_status(group) == CAIRO_STATUS_SUCCESS) {
    // Painted before the group, so that the shape covers its own shadow.
    if (state.hasShadow) paintShadow(group, state);
    if (exactPlusDarker) {
      composePlusDarker(group);
    } else {
      // The saved state brings back the operator and source that were in force before the group
      // was painted.
      cairo_save(context_);
      cairo_set_source(context_, group);
      cairo_set_operator(context_, OperatorFor(state.blend));
      cairo_paint(context_);
      cairo_restore(context_);
    }
  }
  cairo_pattern_destroy(group);
}

// The shape's alpha, in device space, goes into a mask that is blurred and
// painted in the shadow colour at the offset, below the shape.
void Canvas::paintShadow(cairo_pattern_t *group, const State &state) {
  cairo_surface_t *groupSurface = nullptr;
  // The surface still belongs to the pattern and must not be destroyed here.
  if (cairo_pattern_get_surface(group, &groupSurface) != CAIRO_STATUS_SUCCESS) return;
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(groupSurface, &offsetX, &offsetY);
  double x = 0, y = 0, width = 0, height = 0;
  if (cairo_surface_get_type(groupSurface) == CAIRO_SURFACE_TYPE_IMAGE) {
    // An image group is taken whole, while a recorded group (vector targets) is measured by what
    // was drawn in it.
    width = cairo_image_surface_get_width(groupSurface);
    height = cairo_image_surface_get_height(groupSurface);
  } else if (cairo_surface_get_type(groupSurface) == CAIRO_SURFACE_TYPE_RECORDING) {
    cairo_recording_surface_ink_extents(groupSurface, &x, &y, &width, &height);
  } else {
    // Other surface types get no shadow; perform still paints the shape.
    return;
  }
  // Turns surface positions into device positions. A group that starts at device column 30 has an
  // offset of -30, so its column 0 becomes 0 - (-30) = 30.
  x -= offsetX;
  y -= offsetY;
  int radius = BoxRadiusForBlur(state.shadow.blurRadius * baseScale_);
  // Each of the three blur passes spreads the shape by the box radius, so a radius of 4 needs 12
  // pixels on every side, and one more is kept spare.
  int64_t margin = 3 * static_cast<int64_t>(radius) + 1;
  if (!Finite({x, y, width, height}) || !(width > 0) || !(height > 0)) return;
  // Rounded outwards to whole pixels, so that the mask's pixels line up with the device's.
  double left = std::floor(x) - margin, top = std::floor(y) - margin;
  double right = std::ceil(x + width) + margin, bottom = std::ceil(y + height) + margin;
  if (!Finite({left, top, right, bottom}) || std::fabs(left) > 1e9 || std::fabs(top) > 1e9 ||
      !ImageSizeFits(static_cast<int64_t>(right - left), static_cast<int64_t>(bottom - top), 1)) {
    return;
  }
  int maskWidth = static_cast<int>(right - left), maskHeight = static_cast<int>(bottom - top);
  cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  // Lets the mask be drawn in device coordinates: the point (left, top) falls on its first pixel.
  cairo_surface_set_device_offset(mask, -left, -top);
  cairo_t *maskContext = cairo_create(mask);
  cairo_matrix_t groupMatrix;
  // The group's matrix fits the user space of context_, but the mask's context works in device
  // space and needs the identity. cairo_pattern_reference returns the same object, not a copy, so
  // the old matrix has to be put back before perform paints the group.
  cairo_pattern_get_matrix(group, &groupMatrix);
  cairo_pattern_t *deviceGroup = cairo_pattern_reference(group);
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  cairo_pattern_set_matrix(deviceGroup, &identity);
  cairo_set_source(maskContext, deviceGroup);
  // An A8 surface keeps alpha alone, so the shape's colours drop out here.
  cairo_paint(maskContext);
  cairo_pattern_set_matrix(deviceGroup, &groupMatrix);
  cairo_pattern_destroy(deviceGroup);
  bool drawn = cairo_status(maskContext) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(maskContext);
  if (drawn) {
    cairo_surface_flush(mask);
    BlurMask(cairo_image_surface_get_data(mask), maskWidth, maskHeight,
             cairo_image_surface_get_stride(mask), radius);
    cairo_surface_mark_dirty(mask);
    // The position is given in full to cairo_mask_surface below; with the offset still set, left
    // and top would count twice.
    cairo_surface_set_device_offset(mask, 0, 0);
    const CanvasColor &color = state.shadow.color;
    cairo_save(context_);
    // One mask pixel has to cover one device pixel, whatever the current matrix is.
    cairo_identity_matrix(context_);
    cairo_set_source_rgba(context_, color.red, color.green, color.blue, color.alpha);
    // The shadow blends with the state's mode too; for plusDarker, OperatorFor gives multiply.
    cairo_set_operator(context_, OperatorFor(state.blend));
    // A shadow offset of 3 at a base scale of 2 moves the mask by 6 device pixels.
    cairo_mask_surface(context_, mask, left + state.shadow.offset.x * baseScale_,
                       top + state.shadow.offset.y * baseScale_);
    cairo_restore(context_);
  }
  cairo_surface_destroy(mask);
}

// Composes the group over the target's pixels as max(0, S + D - 1) per
// channel, in the premultiplied form that keeps either side alone unchanged:
// result alpha min(1, Sa + Da), colour max(0, alpha - (Sa - S) - (Da - D)).
void Canvas::composePlusDarker(cairo_pattern_t *group) {
  cairo_surface_t *source = nullptr;
  cairo_surface_t *target = cairo_get_group_target(context_);
  if (cairo_pattern_get_surface(group, &source) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32) {
    // Not composable by hand: multiply stands in.
    cairo_save(context_);
    cairo_set_source(context_, group);
    cairo_set_operator(context_, CAIRO_OPERATOR_MULTIPLY);
    cairo_paint(context_);
    cairo_restore(context_);
    return;
  }
  // Both surfaces are read directly below, so cairo has to finish its pending drawing on them
  // first.
  cairo_surface_flush(source);
  cairo_surface_flush(target);
  double sourceX = 0, sourceY = 0, targetX = 0, targetY = 0;
  cairo_surface_get_device_offset(source, &sourceX, &sourceY);
  cairo_surface_get_device_offset(target, &targetX, &targetY);
  // The distance from a group pixel to the target pixel at the same device position. With a source
  // offset of -30 and a target offset of 0 the shift is 30, so group column 0 falls on target
  // column 30.
  int shiftX = static_cast<int>(std::lround(targetX - sourceX));
  int shiftY = static_cast<int>(std::lround(targetY - sourceY));
  int sourceWidth = cairo_image_surface_get_width(source);
  int sourceHeight = cairo_image_surface_get_height(source);
  int targetWidth = cairo_image_surface_get_width(target);
  int targetHeight = cairo_image_surface_get_height(target);
  const uint8_t *sourceData = cairo_image_surface_get_data(source);
  uint8_t *targetData = cairo_image_surface_get_data(target);
  int sourceStride = cairo_image_surface_get_stride(source);
  int targetStride = cairo_image_surface_get_stride(target);
  if (sourceData == nullptr || targetData == nullptr) return;
  for (int y = 0; y < sourceHeight; ++y) {
    int targetRow = y + shiftY;
    // Parts of the group outside the target are skipped, as they have no pixel to go to.
    if (targetRow < 0 || targetRow >= targetHeight) continue;
    const auto *in =
        reinterpret_cast<const uint32_t *>(sourceData + static_cast<int64_t>(y) * sourceStride);
    auto *out =
        reinterpret_cast<uint32_t *>(targetData + static_cast<int64_t>(targetRow) * targetStride);
    for (int x = 0; x < sourceWidth; ++x) {
      int targetColumn = x + shiftX;
      if (targetColumn < 0 || targetColumn >= targetWidth) continue;
      uint32_t s = in[x];
      int sourceAlpha = static_cast<int>(s >> 24);
      // A clear source pixel would leave the target as it is: alpha stays Da and each colour comes
      // to Da - 0 - (Da - D) = D.
      if (sourceAlpha == 0) continue;
      uint32_t d = out[targetColumn];
      int targetAlpha = static_cast<int>(d >> 24);
      int alpha = std::min(255, sourceAlpha + targetAlpha);
      uint32_t result = static_cast<uint32_t>(alpha) << 24;
      // Shifts 0, 8 and 16 cover the three colour bytes; alpha, in the top byte, is already in the
      // result.
      for (int shift = 0; shift <= 16; shift += 8) {
        int sample = static_cast<int>((s >> shift) & 0xFF);
        int backdrop = static_cast<int>((d >> shift) & 0xFF);
        // For opaque pixels of 200 and 100 this is 255 - 55 - 155 = 45, the same as 200 + 100 -
        // 255. Over a clear target it gives the source's own value. The upper bound keeps the
        // colour at or below alpha, as premultiplied pixels require.
        int value = std::clamp(alpha - (sourceAlpha - sample) - (targetAlpha - backdrop), 0, alpha);
        result |= static_cast<uint32_t>(value) << shift;
      }
      out[targetColumn] = result;
    }
  }
  // Tells cairo that the pixels were changed behind its back, so that later drawing starts from
  // the new ones.
  cairo_surface_mark_dirty(target);
}

}  // namespace ardix::platform
