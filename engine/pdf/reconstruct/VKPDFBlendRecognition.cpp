/*
 * Finds runs of page objects whose shapes move by a steady step while their colour changes, and
 * folds such a run into one object with a two-stop gradient. The entry point tries three
 * recognizers in turn; they share Series, which reads forward from the object and takes the
 * records that fit. For an accepted run, a counting call returns the number of records, while a
 * rewriting call has rewriteSeries convert the object and then consumeSeries empty the records.
 * That order matters, because conversion sets the object's kind and consumption clears it.
 */
#include "engine/pdf/reconstruct/VKPDFBlendRecognition.h"

#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFConverterColors.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

constexpr double kFitTolerance = 2.8;
constexpr double kProportionTolerance = 0.1;
constexpr double kTintTolerance = 0.25;
constexpr double kAngleTolerance = 1;
constexpr double kInsetDistance = 36;
// Counts the shapes after the first, so a series needs nine nested shapes; by the same count the
// minimums below need 101 strips or 51 lines.
constexpr int32_t kMinimumNestedMembers = 8;
constexpr int32_t kShortNestedSeries = 30;
constexpr int32_t kMinimumStrips = 100;
constexpr int32_t kMinimumLines = 50;
constexpr uint16_t kBlendFlags = kVKPDFPaintCTMFlipH | kVKPDFPaintCTMFlipV;

bool filled(const VKPDFPageObject *o) { return (o->paint.flags & kVKPDFPaintFill) != 0; }
bool stroked(const VKPDFPageObject *o) { return (o->paint.flags & kVKPDFPaintStroke) != 0; }
bool filledOnly(const VKPDFPageObject *o) { return filled(o) && !stroked(o); }

// Records emptied by an earlier rewrite have the empty kind too, so a later series passes over
// them like markers.
bool isMarker(int32_t kind) { return kind == kVKPDFObjectEmpty || (kind & 0x8000) != 0; }

// Null if no path, or more than one, has several points. No reference is taken: the path still
// belongs to the object's list.
VKPath *onlyPath(const VKPDFPageObject *object) {
  if (object->paths == nullptr || VKPDFCountMultiPointPaths(object->paths) != 1) return nullptr;
  for (int64_t index = 0; index < object->paths->count(); ++index) {
    auto *path = static_cast<VKPath *>(object->paths->objectAtIndex(index));
    if (path != nullptr && path->record.points && path->record.points->count() > 1) return path;
  }
  return nullptr;
}

int64_t pointCount(const VKPath *path) {
  return path != nullptr ? path->record.points->count() : 0;
}

const VKPathPoint *pointsOf(const VKPath *path) {
  return reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
}

double proportion(const VKRect &r) {
  const double height = r.bottom - r.top;
  return height != 0 ? (r.right - r.left) / height : 0;
}

// How far each side moves inward from one shape to the next: top, left, bottom, right; outward is
// negative. An inset of 5 all round gives {5, 5, 5, 5}; a strip 1 wide followed by its equal on
// the right gives {0, 1, 0, -1}.
struct Step {
  double sides[4] = {};
};

Step stepBetween(const VKRect &previous, const VKRect &current) {
  return Step{{current.top - previous.top, current.left - previous.left,
               previous.bottom - current.bottom, previous.right - current.right}};
}

bool stepsFit(const Step &a, const Step &b) {
  for (int side = 0; side < 4; ++side) {
    if (!VKDifferenceWithin(a.sides[side], b.sides[side], kFitTolerance)) return false;
  }
  return true;
}

// The colour a series ends with.
struct EndColor {
  int32_t index = -1;
  int32_t id = 0;
  double tint = 1;
};

EndColor fillOf(const VKPDFPageObject *o) {
  return {o->paint.fillColorId, o->paint.fillColorSecondId, o->paint.fillTint};
}
EndColor strokeOf(const VKPDFPageObject *o) {
  return {o->paint.strokeColorId, o->paint.strokeColorSecondId, o->paint.strokeTint};
}

// Index and id must match exactly, but tints may differ a little: 1 and 0.75 are one colour, 1 and
// 0.7 are not.
bool sameColor(const EndColor &a, const EndColor &b) {
  return a.index == b.index && a.id == b.id && std::fabs(a.tint - b.tint) <= kTintTolerance;
}

// A series being collected from the records after its first object.
struct Series {
  VKPDFPageObject *lastMember = nullptr;  // the first object until a member comes
  VKPDFPageObject *cursor = nullptr;      // the last record taken
  int32_t members = 0;
  int32_t records = 0;  // members and the markers after them
  VKRect firstBounds;
  Step reference;
  EndColor end;
  int32_t kind = 0;
  double angle = 0;

  explicit Series(VKPDFPageObject *object)
      : lastMember(object), cursor(object), firstBounds(object->bounds) {}

  VKPDFPageObject *next() const {
    VKPDFPageObject *record = VKPDFFollowingObject(cursor, 1);
    return record != nullptr && record->kind != kVKPDFObjectPageEnd ? record : nullptr;
  }
  // Takes the member and the markers after it.
  void accept(VKPDFPageObject *member) {
    // Markers after the member move the cursor alone, so the next step is still measured from a
    // real shape. A member followed by two markers adds 1 to members and 3 to records.
    lastMember = cursor = member;
    ++members;
    ++records;
    for (VKPDFPageObject *record = next(); record != nullptr && isMarker(record->kind);
         record = next()) {
      cursor = record;
      ++records;
    }
  }
};

// A member fits if it repeats the reference step from the member before it, or if it returns to
// the first bounds, as an outline redrawn around the whole series does.
bool fits(const Series &series, const VKPDFPageObject *member) {
  return stepsFit(stepBetween(series.lastMember->bounds, member->bounds), series.reference) ||
         VKRectNearlyEqual(&member->bounds, &series.firstBounds, kFitTolerance);
}

// Takes Series::records and not the member count, since the distances run over markers as well.
// Markers keep their kind.
void consumeSeries(VKPDFPageObject *object, int32_t records) {
  for (int32_t distance = 1; distance <= records; ++distance) {
    VKPDFPageObject *record = VKPDFFollowingObject(object, distance);
    if (record == nullptr) break;
    if (!isMarker(record->kind)) record->kind = kVKPDFObjectEmpty;
  }
  object->kind = kVKPDFObjectEmpty;
}

int32_t convert(VKPDFContext *context, VKPDFPageObject *object) {
  vkReader::VKPDFDocument *document = VKPDFReaderOf(context);
  if (document == nullptr) return 0;
  if (VKPDFPathListKind(object->paths) == kVKPDFPathRectangle) {
    object->kind = kVKPDFObjectRectangle;
    return document->convertPathObject(object);
  }
  object->kind = kVKPDFObjectPath;
  return document->convertMultiPathObject(object);
}

// Turns the object into the series' one gradient-filled object and
// converts it; false (the object as it was) when both ends resolve to one
// colour.
bool rewriteSeries(VKPDFContext *context, VKPDFPageObject *object, const Series &series,
                   const VKRect &bounds) {
  // Put back if the end colours turn out equal, so the object must not be converted before that
  // check.
  const VKPDFPageObject saved = *object;
  VKPDFPaint &paint = object->paint;
  paint.flags &= static_cast<uint16_t>(~(kVKPDFPaintShading | kVKPDFPaintStroke));
  object->lineWidth = 0;
  // A line has its colour in the stroke fields; the gradient starts from the fill, so the colour
  // moves there.
  if (!filled(&saved)) {
    paint.fillColorId = paint.strokeColorId;
    paint.fillColorSecondId = paint.strokeColorSecondId;
    paint.fillTint = paint.strokeTint;
    paint.flags |= kVKPDFPaintFill;
  }
  paint.flags |= kVKPDFPaintShading;
  paint.blendKind = series.kind;
  paint.blendAngle = series.angle;
  VKPDFPaint endPaint{};
  endPaint.fillColorId = series.end.index;
  endPaint.fillColorSecondId = series.end.id;
  endPaint.fillTint = series.end.tint;
  endPaint.fillAlpha = 1.0;
  endPaint.flags = kVKPDFPaintFill;
  VKPDFResolveObjectColors(context, &paint);
  VKPDFResolveObjectColors(context, &endPaint);
  const EndColor start{paint.fillColorId, paint.fillColorSecondId, paint.fillTint};
  const EndColor end{endPaint.fillColorId, endPaint.fillColorSecondId, endPaint.fillTint};
  if (sameColor(start, end)) {
    *object = saved;
    return false;
  }
  // Made after the colour check, so an object that is put back has no new gradient to give up.
  VKPDFMakeTwoStopGradient(context, &paint, &endPaint);
  object->bounds = bounds;
  convert(context, object);
  return true;
}

VKRect unionBounds(const VKRect &a, const VKRect &b) {
  VKRect result;
  VKRectUnion(&a, &b, &result);
  return result;
}

bool pointsOutside(const VKPath *path, const VKRect &bounds) {
  const VKPathPoint *points = pointsOf(path);
  for (int64_t index = 0; index < pointCount(path); ++index) {
    const VKPoint &p = points[index].anchor;
    if (p.x < bounds.left || p.x > bounds.right || p.y < bounds.top || p.y > bounds.bottom)
      return true;
  }
  return false;
}

// Nested filled shapes of four or five points.
int32_t recognizeNestedShapes(VKPDFContext *context, VKPDFPageObject *object, bool rewrite) {
  const VKPath *path = onlyPath(object);
  if (object->kind != kVKPDFObjectPath || !filledOnly(object) || path == nullptr) return 0;
  int64_t points = pointCount(path);
  if (points != 4 && points != 5) return 0;
  Series series(object);
  const int32_t given = object->paint.blendKind;
  // A kind that recognizeStackedRectangles has set on the object is kept if it suits the point
  // count; otherwise the point count decides.
  series.kind = points == 4 ? (given == kRectangleEndKind ? given : kFourPointKind)
                            : (given == kOutsideKind ? given : kFivePointKind);
  const double firstProportion = proportion(object->bounds);
  const VKPath *firstPath = path;
  bool rebased = false;
  bool endedInRectangle = false;
  VKPDFPageObject *endSource = object;
  for (VKPDFPageObject *candidate = series.next(); candidate != nullptr;
       candidate = series.next()) {
    // A plain rectangle without paths can close a series but not open one: if it fits, it becomes
    // the last member and gives the end colour. Collecting stops either way.
    if (candidate->kind == kVKPDFObjectRectangle && filledOnly(candidate) &&
        candidate->paths == nullptr) {
      if (series.members > 0 && fits(series, candidate)) {
        series.accept(candidate);
        series.kind = kRectangleEndKind;
        endSource = candidate;
        endedInRectangle = true;
      }
      break;
    }
    const VKPath *memberPath = onlyPath(candidate);
    if (candidate->kind != kVKPDFObjectPath || !filledOnly(candidate) || memberPath == nullptr)
      break;
    const int64_t memberPoints = pointCount(memberPath);
    // A four-point object may be followed by five-point outlines. Point count, kind and first
    // bounds then come from this member, while its step is still measured from the object.
    if (series.members == 0 && points == 4 && memberPoints == 5) {
      points = 5;
      series.kind = pointsOutside(memberPath, object->bounds) ? kOutsideKind : kFivePointKind;
      series.firstBounds = candidate->bounds;
      rebased = true;
    } else if (memberPoints != points) {
      break;
    }
    const Step step = stepBetween(series.lastMember->bounds, candidate->bounds);
    // In a four-point series the second step replaces the first as the reference, so checking
    // starts with the third member; a five-point series checks from the second.
    if (series.members == 0 || (series.members == 1 && points == 4)) {
      series.reference = step;
    } else if (!fits(series, candidate)) {
      break;
    }
    // An even inset changes the ratio of a shape that is not square: 200 by 100 inset by 10 per
    // side becomes 180 by 80, so 2 turns into 2.25 and the kind changes.
    if (std::fabs(proportion(candidate->bounds) - firstProportion) > kProportionTolerance &&
        series.kind != kRectangleEndKind)
      series.kind = kProportionsKind;
    // After the first member, a shape back at the object's own bounds does not supply the end
    // colour; the earlier source stays.
    if (series.members == 0 ||
        !VKRectNearlyEqual(&candidate->bounds, &object->bounds, kFitTolerance))
      endSource = candidate;
    series.accept(candidate);
  }
  if (series.members < kMinimumNestedMembers) return 0;
  const VKPDFPageObject *last = series.lastMember;
  if (series.members < kShortNestedSeries) {
    // In a short series the left and top insets must each be near zero or at least 36. Nine shapes
    // at a step of 5 end 8 * 5 = 40 inside and pass; an outward growth of 22 gives -22 and fails.
    for (double inset :
         {last->bounds.left - series.firstBounds.left, last->bounds.top - series.firstBounds.top}) {
      if (inset < kInsetDistance && !VKDifferenceWithin(inset, 0, kFitTolerance)) return 0;
    }
  }
  if (!rewrite) return series.records;
  // Plain five-point series, and four-point ones marked beforehand as ending in a rectangle, keep
  // angle 0; the others take the direction of the first edge of the object's path.
  const bool angled =
      rebased || endedInRectangle || (points == 4 && series.kind != kRectangleEndKind);
  series.angle =
      angled ? VKPDFDirectionAngle(pointsOf(firstPath)[0].anchor, pointsOf(firstPath)[1].anchor)
             : 0;
  series.end = fillOf(endSource);
  if (!rewriteSeries(context, object, series, unionBounds(series.firstBounds, last->bounds)))
    return 0;
  consumeSeries(object, series.records);
  return series.records;
}

// Adjoining filled rectangles.
int32_t recognizeStackedRectangles(VKPDFContext *context, VKPDFPageObject *object, bool rewrite) {
  if (object->kind != kVKPDFObjectRectangle || !filledOnly(object)) return 0;
  VKPDFPageObject *next = VKPDFFollowingObject(object, 1);
  if (next != nullptr && next->kind == kVKPDFObjectPath && filledOnly(next) &&
      next->paths != nullptr && object->clipPaths != nullptr) {
    // The rectangle clips the outline drawn next: the outline's series
    // decides, seen through the rectangle's clip.
    VKArray *nextPaths = next->paths;
    // The outline borrows the clip list for the nested test. This extra reference pays for the
    // release below, after which the outline's own list goes back whatever the result.
    object->clipPaths->retain();
    next->paths = object->clipPaths;
    next->paint.blendKind = VKRectNearlyEqual(&object->bounds, &next->bounds, kFitTolerance)
                                ? kRectangleEndKind
                                : kOutsideKind;
    const int32_t inner = recognizeNestedShapes(context, next, rewrite);
    // A conversion gave the stand-in list to the frame's shape already.
    VKReleaseAndNull(&next->paths);
    next->paths = nextPaths;
    if (rewrite && inner > 0) object->kind = kVKPDFObjectEmpty;
    return inner;
  }
  Series series(object);
  series.kind = object->paint.blendKind == kRectangleEndKind ? kRectangleEndKind : kFourPointKind;
  for (VKPDFPageObject *candidate = series.next(); candidate != nullptr;
       candidate = series.next()) {
    const bool kindFits = candidate->kind == kVKPDFObjectRectangle ||
                          (candidate->kind == kVKPDFObjectPath && series.members > 0);
    if (!kindFits || !filledOnly(candidate)) break;
    const Step step = stepBetween(series.lastMember->bounds, candidate->bounds);
    // For the first member the reference is still all zeros, so that strip must lie within 2.8 of
    // the object on each side. Strips 1 wide pass with {0, 1, 0, -1}; strips 3 wide are refused.
    if (!stepsFit(step, series.reference)) break;
    if (series.members == 0) series.reference = step;
    series.accept(candidate);
  }
  if (series.members < kMinimumStrips) return 0;
  if (!rewrite) return series.records;
  const VKPDFPageObject *last = series.lastMember;
  series.end = fillOf(last);
  series.angle = 0;
  if (!rewriteSeries(context, object, series, unionBounds(object->bounds, last->bounds))) return 0;
  consumeSeries(object, series.records);
  return series.records;
}

// Reads two points unchecked, so the point count has to be tested first, as the order of the
// conditions below does.
double lineAngle(const VKPath *path) {
  const VKPathPoint *points = pointsOf(path);
  return VKPDFDirectionAngle(points[0].anchor, points[1].anchor);
}

// Parallel stroked lines.
int32_t recognizeStrokedLines(VKPDFContext *context, VKPDFPageObject *object, bool rewrite) {
  const VKPath *path = onlyPath(object);
  if (object->kind != kVKPDFObjectPath || !stroked(object) || filled(object) ||
      object->lineWidth == 0 || path == nullptr || object->paths->count() != 1 ||
      pointCount(path) != 2)
    return 0;
  Series series(object);
  series.kind = kLinearKind;
  series.angle = lineAngle(path);
  for (VKPDFPageObject *candidate = series.next(); candidate != nullptr;
       candidate = series.next()) {
    const VKPath *memberPath = onlyPath(candidate);
    if (candidate->kind != kVKPDFObjectPath || !stroked(candidate) || filled(candidate) ||
        candidate->lineWidth != object->lineWidth || memberPath == nullptr ||
        candidate->paths->count() != 1 || pointCount(memberPath) != 2 ||
        std::fabs(lineAngle(memberPath) - series.angle) > kAngleTolerance)
      break;
    // The first gap is taken as it comes, whatever its size; later gaps must repeat it within the
    // tolerance.
    if (series.members == 0) {
      series.reference = stepBetween(series.lastMember->bounds, candidate->bounds);
    } else if (!fits(series, candidate)) {
      break;
    }
    series.accept(candidate);
  }
  if (series.members < kMinimumLines) return 0;
  const VKPDFPageObject *last = series.lastMember;
  series.end = strokeOf(last);
  // Comes before the counting return, so parallel lines of one colour are not reported in either
  // mode.
  if (sameColor(series.end, strokeOf(object))) return 0;
  if (!rewrite) return series.records;

  const VKRect bounds = unionBounds(object->bounds, last->bounds);
  VKArray *savedPaths = object->paths;
  const uint16_t savedFlags = object->paint.flags;
  VKArray *rectangle = nullptr;
  // A two-point line encloses nothing to fill, so the object gets a rectangle over the whole
  // series as its outline. On failure the object is still untouched.
  if (VKPDFAddRectPath(context, context->currentPage, &rectangle, &bounds) == 0) {
    VKReleaseAndNull(&rectangle);
    return 0;
  }
  VKPDFCloseFirstPath(context, context->currentPage, &rectangle);
  object->paths = rectangle;
  object->paint.flags &= static_cast<uint16_t>(~kBlendFlags);
  // rewriteSeries made its copy after the rectangle was put in, so its undo brings the rectangle
  // back; the lines' own list and flags are restored here.
  if (!rewriteSeries(context, object, series, bounds)) {
    VKReleaseAndNull(&rectangle);
    object->paths = savedPaths;
    object->paint.flags = savedFlags;
    return 0;
  }
  // The lines' own outline is no longer the object's.
  if (object->paths != savedPaths) VKReleaseAndNull(&savedPaths);
  consumeSeries(object, series.records);
  return series.records;
}

}  // namespace

int32_t VKPDFRecognizeBlend(VKPDFContext *context, VKPDFPageObject *object, int32_t rewrite) {
  if (context == nullptr || object == nullptr) return 0;
  if (VKRectIsDegenerate(&object->bounds, object->kind)) return 0;
  const bool rewriting = rewrite != 0;
  // Kind and paint keep the recognizers apart: filled paths, filled rectangles, stroked paths. At
  // most one can succeed for an object, so their order does not decide the result.
  if (int32_t found = recognizeNestedShapes(context, object, rewriting)) return found;
  if (int32_t found = recognizeStackedRectangles(context, object, rewriting)) return found;
  return recognizeStrokedLines(context, object, rewriting);
}
