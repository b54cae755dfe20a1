/*
 * Draws a text character by character along a path made of move, line, curve and close elements.
 * drawTextOnPath fills the view's record from the page item on each draw, but flattens the path
 * again only when it is stale, then hands the record to VKDrawTextOnPath. That loop measures the
 * path first, because VKPathPointAtDistance relies on the stored pathLen. It then turns each
 * character's middle into a distance, the distance into a point and tangent, and the tangent into
 * an angle.
 */
#include "views/DVTextOnPathView.h"

#include <cmath>

#include "engine/model/classes/VKPageItem.h"
#include "platform/text/LayoutManager.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"

using ardix::platform::AttributedString;
using ardix::platform::CanvasPoint;

namespace {

// The box view of a text-path item reaches this far beyond the item.
constexpr double kTextOnPathBoxMargin = 29;
// The chord sum never exceeds the true curve length; more chords bring it closer at the cost of
// more points per segment.
constexpr int kCurveChords = 32;

CanvasPoint add(CanvasPoint a, CanvasPoint b) { return {a.x + b.x, a.y + b.y}; }
CanvasPoint subtract(CanvasPoint a, CanvasPoint b) { return {a.x - b.x, a.y - b.y}; }

// The direction of the tangent in all four quadrants; 0 for none.
double tangentAngle(CanvasPoint tangent) {
  // atan answers only angles between -90 and 90 degrees, so tangents pointing left get half a turn
  // more: (-1, 1) gives -45 + 180 = 135 degrees. A zero x is handled apart to avoid the division.
  if (tangent.x > 0) return std::atan(tangent.y / tangent.x);
  if (tangent.x < 0) return std::atan(tangent.y / tangent.x) + M_PI;
  if (tangent.y > 0) return M_PI / 2;
  if (tangent.y < 0) return -M_PI / 2;
  return 0;
}

}  // namespace

double VKPointDistance(CanvasPoint a, CanvasPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

double VKQuadBezierCoordinate(double t, double p0, double p1, double p2) {
  // The three weights add up to 1. At t = 0.5 they are 1/4, 1/2 and 1/4, so 0, 10, 0 gives 5.
  const double u = 1 - t;
  return u * u * p0 + 2 * u * t * p1 + t * t * p2;
}

double VKCubicBezierCoordinate(double t, double p0, double p1, double p2, double p3) {
  const double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

CanvasPoint VKQuadBezierPoint(double t, CanvasPoint p0, CanvasPoint p1, CanvasPoint p2) {
  return {VKQuadBezierCoordinate(t, p0.x, p1.x, p2.x), VKQuadBezierCoordinate(t, p0.y, p1.y, p2.y)};
}

CanvasPoint VKCubicBezierPoint(double t, CanvasPoint p0, CanvasPoint p1, CanvasPoint p2,
                               CanvasPoint p3) {
  return {VKCubicBezierCoordinate(t, p0.x, p1.x, p2.x, p3.x),
          VKCubicBezierCoordinate(t, p0.y, p1.y, p2.y, p3.y)};
}

CanvasPoint VKLinePoint(double t, CanvasPoint from, CanvasPoint to) {
  // t is not clamped: 0.25 between 100 and 0 gives 75, and a t outside 0 to 1 lies on the line's
  // extension.
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

double VKQuadCurveLength(CanvasPoint p0, CanvasPoint p1, CanvasPoint p2) {
  double length = 0;
  CanvasPoint previous = p0;
  // The first chord starts at p0 and the last t is exactly 32/32, so the chords cover the curve
  // from end to end.
  for (int index = 1; index <= kCurveChords; ++index) {
    const CanvasPoint point =
        VKQuadBezierPoint(static_cast<double>(index) / kCurveChords, p0, p1, p2);
    length += VKPointDistance(previous, point);
    previous = point;
  }
  return length;
}

double VKCubicCurveLength(CanvasPoint p0, CanvasPoint p1, CanvasPoint p2, CanvasPoint p3) {
  double length = 0;
  CanvasPoint previous = p0;
  for (int index = 1; index <= kCurveChords; ++index) {
    const CanvasPoint point =
        VKCubicBezierPoint(static_cast<double>(index) / kCurveChords, p0, p1, p2, p3);
    length += VKPointDistance(previous, point);
    previous = point;
  }
  return length;
}

// An element holds no starting point, so the caller passes the current point along. A close
// element is measured back to the subpath's start instead of to its own end. A move, or an unknown
// type, has length 0.
double VKPathSegmentLength(const VKPathElement &element, CanvasPoint current,
                           CanvasPoint subpathStart) {
  switch (element.type) {
    case 1:
      return VKPointDistance(current, element.end);
    case 2:
      return VKQuadCurveLength(current, element.control1, element.end);
    case 3:
      return VKCubicCurveLength(current, element.control1, element.control2, element.end);
    case 4:
      return VKPointDistance(current, subpathStart);
    default:
      return 0;
  }
}

CanvasPoint VKPathSegmentPoint(const VKPathElement &element, CanvasPoint *tangent,
                               CanvasPoint current, CanvasPoint subpathStart, double t) {
  CanvasPoint point;
  CanvasPoint direction;
  switch (element.type) {
    // A move has no direction, so the tangent becomes zero, which tangentAngle turns into angle 0.
    case 0:
      point = current;
      break;
    case 1:
      point = VKLinePoint(t, current, element.end);
      direction = subtract(element.end, current);
      break;
    case 2:
      point = VKQuadBezierPoint(t, current, element.control1, element.end);
      // The direction is the short chord from 0.95 t to t; at t = 0.5 it runs from 0.475 to 0.5.
      // At t = 0 both points coincide and it is zero. Lines use their whole extent, so their
      // direction does not depend on t.
      direction =
          subtract(point, VKQuadBezierPoint(0.95 * t, current, element.control1, element.end));
      break;
    case 3:
      point = VKCubicBezierPoint(t, current, element.control1, element.control2, element.end);
      direction = subtract(point, VKCubicBezierPoint(0.95 * t, current, element.control1,
                                                     element.control2, element.end));
      break;
    case 4:
      point = VKLinePoint(t, current, subpathStart);
      direction = subtract(subpathStart, current);
      break;
    default:
      return {};
  }
  if (tangent != nullptr) *tangent = direction;
  return point;
}

double VKPathLength(DVTextOnPathRec &record) {
  double length = 0;
  CanvasPoint current;
  CanvasPoint start;
  for (const VKPathElement &element : record.cgPathData) {
    // The segment is measured before current moves on, since it begins where the previous one
    // ended.
    length += VKPathSegmentLength(element, current, start);
    if (element.type == 0) start = element.end;
    if (element.type == 4) {
      start = {};
    } else {
      current = element.end;
    }
  }
  // An infinite or NaN length is stored as 0, which both the drawing loop and the point lookup
  // treat as no path.
  record.pathLen = std::isfinite(length) ? length : 0;
  return record.pathLen;
}

CanvasPoint VKPathPointAtDistance(const DVTextOnPathRec &record, CanvasPoint *tangent,
                                  double distance) {
  if (record.cgPathData.empty() || !(record.pathLen > 0)) return {};
  const double fraction = distance / record.pathLen;
  // Without this shortcut the leading move, of length 0, would match and answer the initial
  // current point (0, 0) instead of the path's real start.
  if (fraction == 0) return record.cgPathData.front().end;
  double walked = 0;
  CanvasPoint current;
  CanvasPoint start;
  for (const VKPathElement &element : record.cgPathData) {
    const double length = VKPathSegmentLength(element, current, start);
    // Takes the first element whose end reaches the distance. With lines of 60 and 40 and a
    // distance of 75, the first ends at 0.6 of the path, short of 0.75; the second is taken with t
    // = 15 / 40 = 0.375.
    if ((walked + length) / record.pathLen >= fraction) {
      const double t = length > 0 ? (distance - walked) / length : 0;
      return VKPathSegmentPoint(element, tangent, current, start, t);
    }
    walked += length;
    if (element.type == 0) start = element.end;
    current = element.end;
  }
  return {};
}

void VKDrawTextOnPath(ardix::platform::Canvas &canvas, DVTextOnPathRec &record) {
  const AttributedString &text = record.dvTextOnPathStr;
  if (text.length() == 0 || record.cgPathData.size() < 2) return;
  VKPathLength(record);
  if (!(record.pathLen > 0)) return;
  DVTextOnPathOptions &options = record.textOnPathOptionsRec;
  if (options.StartBracket == 0 && options.EndBracket == 0) options.EndBracket = record.pathLen;
  double distance = std::isfinite(options.StartBracket) ? options.StartBracket : 0;
  const std::u16string &characters = text.string();
  double angle = 0;
  for (size_t index = 0; index < characters.size();) {
    // One character: a surrogate pair stays together.
    size_t length = 1;
    // The top six bits tell the halves of a pair apart: D800 for the first, DC00 for the second. A
    // half without its partner is handled as a character of its own.
    if ((characters[index] & 0xFC00) == 0xD800 && index + 1 < characters.size() &&
        (characters[index + 1] & 0xFC00) == 0xDC00)
      length = 2;
    const AttributedString one = text.attributedSubstring({index, length});
    // Advancing here keeps the continue below from repeating a character, and lets the overflow
    // sum start at the next one.
    index += length;
    const ardix::platform::TextSize size = ardix::platform::SizeOfAttributedString(one);
    const double half = size.width / 2;
    // The lift is how far the box's top is raised above the path. The default puts the baseline
    // three quarters down the box, so a box 16 high rises by 12; 0 hangs it below the path and the
    // full height stands it on top.
    double lift = 0.75 * size.height;
    switch (options.TextAlignment) {
      case kDVAscenderTextAlignment:
        lift = 0;
        break;
      case kDVDescenderTextAlignment:
        lift = size.height;
        break;
      case kDVCenterTextAlignment:
        lift = size.height / 2;
        break;
      default:
        break;
    }
    // Half the width is added before and half after the lookup, so the middle sits on the path:
    // from 10, a character 6 wide is placed at 13 and the next begins at 16.
    distance += half;
    // The middle decides. On a path 20 long, a width of 6 centred at 19 is drawn and reaches 22;
    // centred at 21 it stops the drawing and leaves 4 over, plus the widths that follow.
    if (distance > record.pathLen) {
      // Past the path's end: not drawn; the overflow is recorded.
      double rest = distance + half - record.pathLen;
      for (size_t after = index; after < characters.size(); ++after) {
        rest += ardix::platform::SizeOfAttributedString(text.attributedSubstring({after, 1})).width;
      }
      // The cap keeps the value within the range of int32_t before the cast.
      record.overflowPathLen = static_cast<int32_t>(std::min(std::ceil(rest), 2.0e9));
      return;
    }
    CanvasPoint tangent;
    const CanvasPoint point = add(VKPathPointAtDistance(record, &tangent, distance),
                                  {record.pathOffsetX, record.pathOffsetY});
    distance += half;
    angle = options.PathEffect == kDVStairStepPathEffect ? 0 : tangentAngle(tangent);
    // The distance has already advanced, so a skipped character keeps its room and the later ones
    // stay in place.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
    canvas.saveState();
    // The order matters: the origin moves to the path point, turns there, and only then shifts by
    // half the width and the lift along the turned axes. Shifting before turning would swing the
    // character off its point.
    canvas.translate(point.x, point.y);
    if (angle != 0) canvas.rotate(angle);
    canvas.translate(-half, -lift);
    ardix::platform::DrawAttributedString(one, {0, 0}, canvas);
    canvas.restoreState();
  }
}

DVTextOnPathView::~DVTextOnPathView() {
  setNeedsDisplay(false);
  if (mVKDocumentPtr != nullptr || mPageItem != nullptr) {
    mVKDocumentPtr = nullptr;
    mPageItem = nullptr;
    disposeCGPathData();
  }
}

// List and flag are cleared together, so the next drawTextOnPath flattens the path again.
void DVTextOnPathView::disposeCGPathData() {
  dvCGPathDataRec.cgPathData.clear();
  dvCGPathDataRec.hasPathData = false;
}

// The dirty rectangle is ignored: each call draws the whole text.
void DVTextOnPathView::drawTextOnPath(ardix::platform::Canvas &canvas, const VKCGRect &) {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr) return;
  VKPageItem *item = mPageItem;
  if (item->record.secondTextLink.read().ParentStory == 0) return;
  const auto *box = dynamic_cast<const DVBoxView *>(item->drawCache().boxView.get());
  const auto *layout =
      box != nullptr ? dynamic_cast<const DVLayoutManager *>(box->mDVLayoutMgr.get()) : nullptr;
  if (layout == nullptr || !item->appearance().framePath) return;
  DVTextOnPathRec &record = dvCGPathDataRec;
  const VKItemAppearance &look = item->appearance();
  if (!record.hasPathData || record.recalcCGPath || look.shapeChanged) {
    record.recalcCGPath = false;
    disposeCGPathData();
    // The path as the box view draws it: turned by the item's matrix, then
    // flattened into path elements (VKPathElementsFromCGPath's work).
    const VKMatrix &m = look.rotationMatrix;
    // The matrix's translation is replaced by 0, because the position comes from the path offsets
    // below.
    record.cgPathData = VKPathToPointData(look.framePath->transformed({m.a, m.b, m.c, m.d, 0, 0}));
    record.hasPathData = true;
  }
  // Text and settings are copied on each draw, so changes to them show without flattening the path
  // again.
  record.dvTextOnPathStr = layout->textStorage();
  record.textOnPathID = item->record.secondTextLink.read().textPathCount;
  DVTextOnPathOptions &options = record.textOnPathOptionsRec;
  options.PathAlignment = item->record.secondTextLink.read().textValues[0];
  options.TextAlignment = item->record.secondTextLink.read().textValues[1];
  options.PathEffect = item->record.secondTextLink.read().textValues[2];
  options.FlipPathEffect = item->record.secondTextLink.read().textValues[3];
  options.PathSpacing = item->record.secondTextLink.read().textValues[4];
  options.StartBracket = item->record.rare.read().textMeasures[0];
  options.EndBracket = item->record.rare.read().textMeasures[1];
  // The box view draws the path this far from its own origin.
  record.pathOffsetX = kTextOnPathBoxMargin - look.pathBounds.x;
  // Bounds starting at y = -10 give an offset of 39, which puts that edge at 29, the margin.
  record.pathOffsetY = kTextOnPathBoxMargin - look.pathBounds.y;
  // The loop writes the overflow only when text runs past the end, so an earlier value would
  // otherwise remain.
  record.overflowPathLen = 0;
  canvas.saveState();
  VKDrawTextOnPath(canvas, record);
  canvas.restoreState();
}
