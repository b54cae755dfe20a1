/*
 * Builds a path as a flat list of elements, while tracking the current point and the start of the
 * current subpath. The shape and quadratic builders go through the basic move, line, curve and
 * close calls, so the finite-number check and the tracking happen there. A dropped element leaves
 * both points as they were, and later elements continue from them.
 */
#include "platform/canvas/CanvasPath.h"

#include <algorithm>
#include <cmath>

namespace ardix::platform {

namespace {

bool Finite(std::initializer_list<double> values) {
  for (double value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

// Control-point distance of a quarter circle drawn as one cubic curve.
constexpr double kQuarterCircle = 0.5522847498307936;

}  // namespace

void CanvasPath::moveTo(double x, double y) {
  if (!Finite({x, y})) return;
  elements_.push_back({Kind::moveTo, {{x, y}, {}, {}}});
  current_ = subpathStart_ = {x, y};
  hasCurrentPoint_ = true;
}

void CanvasPath::lineTo(double x, double y) {
  if (!Finite({x, y})) return;
  if (!hasCurrentPoint_) return moveTo(x, y);
  elements_.push_back({Kind::lineTo, {{x, y}, {}, {}}});
  current_ = {x, y};
}

void CanvasPath::curveTo(double x1, double y1, double x2, double y2, double x, double y) {
  if (!Finite({x1, y1, x2, y2, x, y})) return;
  // The curve then starts at its first control point. The check above covers all six numbers, so a
  // rejected curve doesn't leave a stray move behind.
  if (!hasCurrentPoint_) moveTo(x1, y1);
  elements_.push_back({Kind::curveTo, {{x1, y1}, {x2, y2}, {x, y}}});
  current_ = {x, y};
}

void CanvasPath::quadTo(double x1, double y1, double x, double y) {
  if (!Finite({x1, y1, x, y})) return;
  if (!hasCurrentPoint_) moveTo(x1, y1);
  // Read only after the possible move above, which sets it. From (0,0) with control (3,3) and end
  // (6,0), the cubic's controls become (2,2) and (4,2).
  CanvasPoint start = current_;
  curveTo(start.x + 2.0 / 3.0 * (x1 - start.x), start.y + 2.0 / 3.0 * (y1 - start.y),
          x + 2.0 / 3.0 * (x1 - x), y + 2.0 / 3.0 * (y1 - y), x, y);
}

void CanvasPath::close() {
  if (!hasCurrentPoint_) return;
  elements_.push_back({Kind::close, {}});
  // The current point stays set, so a line added next starts from the closed subpath's start
  // without a new move.
  current_ = subpathStart_;
}

void CanvasPath::makeRoom(size_t more) {
  const size_t size = elements_.size();
  // Doubled at least, so that a path of many shapes grows as pushing would.
  if (elements_.capacity() - size < more) elements_.reserve(std::max(size + more, 2 * size));
}

void CanvasPath::addRect(const CanvasRect &rect) {
  if (!rect.isFinite()) return;
  // Room for the five elements at once: a rectangle is the most common path
  // (every clip to a view's bounds), and growing one element at a time
  // would allocate four times.
  makeRoom(5);
  moveTo(rect.x, rect.y);
  lineTo(rect.x + rect.width, rect.y);
  lineTo(rect.x + rect.width, rect.y + rect.height);
  lineTo(rect.x, rect.y + rect.height);
  close();
}

void CanvasPath::addEllipse(const CanvasRect &rect) {
  if (!rect.isFinite()) return;
  double rx = rect.width / 2, ry = rect.height / 2;
  double cx = rect.x + rx, cy = rect.y + ry;
  double kx = rx * kQuarterCircle, ky = ry * kQuarterCircle;
  makeRoom(6);
  // Starts at the right end and passes the bottom, left and top. For a positive size this is the
  // same turning direction as addRect.
  moveTo(cx + rx, cy);
  curveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  curveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  curveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  curveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  close();
}

CanvasPath CanvasPath::transformed(const CanvasMatrix &m) const {
  auto apply = [&](CanvasPoint p) {
    return CanvasPoint{m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
  };
  CanvasPath result;
  result.elements_.reserve(elements_.size());
  for (const Element &e : elements_) {
    const CanvasPoint a = apply(e.points[0]);
    switch (e.kind) {
      case Kind::moveTo:
        // Re-adding through the public calls drops points that the matrix made non-finite.
        result.moveTo(a.x, a.y);
        break;
      case Kind::lineTo:
        result.lineTo(a.x, a.y);
        break;
      case Kind::curveTo: {
        const CanvasPoint b = apply(e.points[1]);
        const CanvasPoint d = apply(e.points[2]);
        result.curveTo(a.x, a.y, b.x, b.y, d.x, d.y);
        break;
      }
      case Kind::close:
        result.close();
        break;
    }
  }
  return result;
}

}  // namespace ardix::platform
