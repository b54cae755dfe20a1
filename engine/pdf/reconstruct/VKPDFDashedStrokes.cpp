/*
 * Turns a dashed or dotted line drawn as several neighbouring page objects into one stroked path
 * held by the first of them. The entry point at the end checks that object, reads its dash pattern
 * and picks one of three joins: lines with dot objects, dotted lines with a solid stroke, or
 * dashes with solid pieces. Each join counts runs of matching records in drawing order, so an
 * unrelated record in between ends the run. The points then go into a new path list for the first
 * object, or a single dotted line just has its start moved, and the other records used are
 * emptied.
 */
#include "engine/pdf/reconstruct/VKPDFDashedStrokes.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"

namespace {

// The longest first dash entry that still counts as a dot; exactly this length also selects the
// join with separate dot objects.
constexpr double kDotLength = 0.001;
constexpr int32_t kQuarkXPressProducer = 2;
constexpr double kRatioTolerance = 0.1;
constexpr double kDotSizeTolerance = 1;
constexpr int64_t kDotPointCount = 9;
constexpr double kTouchTolerance = 0.1;

// Null also when the data is shorter than the structure, so fields are read from a full record
// only.
const VKPDFDashPattern *dashOf(const VKPDFPageObject *object) {
  if (object->dashPattern == nullptr ||
      object->dashPattern->length() < static_cast<int64_t>(sizeof(VKPDFDashPattern)))
    return nullptr;
  return reinterpret_cast<const VKPDFDashPattern *>(object->dashPattern->bytes());
}

// A null pattern or a count of zero or less gives 0, which solidPiece and the entry point take as
// an undashed stroke.
int32_t dashCount(const VKPDFDashPattern *dash) {
  if (dash == nullptr || dash->count <= 0) return 0;
  return std::min(dash->count, kVKPDFMaxDashEntries);
}

bool filled(const VKPDFPageObject *object) { return (object->paint.flags & kVKPDFPaintFill) != 0; }
bool stroked(const VKPDFPageObject *object) {
  return (object->paint.flags & kVKPDFPaintStroke) != 0;
}
bool onePath(const VKPDFPageObject *object) {
  return object->paths != nullptr && VKPDFCountMultiPointPaths(object->paths) == 1;
}

VKPath *pathAt(VKArray *list, int64_t index) {
  return list != nullptr ? static_cast<VKPath *>(list->objectAtIndex(index)) : nullptr;
}

int64_t pointCount(const VKPath *path) {
  return path != nullptr && path->record.points ? path->record.points->count() : 0;
}

VKPathPoint *pointsOf(VKPath *path) {
  return pointCount(path) > 0 ? reinterpret_cast<VKPathPoint *>(path->record.points->bytes())
                              : nullptr;
}

// The same stroke: width, colour, tint and overprint.
bool sameStroke(const VKPDFPageObject *a, const VKPDFPageObject *b) {
  // Widths and tints are compared exactly, so a piece of width 1.001 ends a run of width 1.
  return a->lineWidth == b->lineWidth && a->paint.strokeColorId == b->paint.strokeColorId &&
         a->paint.strokeTint == b->paint.strokeTint &&
         (a->paint.flags & kVKPDFPaintStrokeOverprint) ==
             (b->paint.flags & kVKPDFPaintStrokeOverprint);
}

// Another piece of the same dashed or dotted line.
bool alike(const VKPDFPageObject *object, const VKPDFPageObject *other) {
  // The object must have a pattern, since its lengths are read untested; the entry point makes
  // sure of it. Only the entry count and the first length are compared, so gaps may differ. The
  // object passes its own test, so a run that starts at it is at least 1 long.
  const VKPDFDashPattern *dash = dashOf(object);
  const VKPDFDashPattern *otherDash = dashOf(other);
  return other->kind == kVKPDFObjectPath && otherDash != nullptr &&
         dashCount(otherDash) == dashCount(dash) && otherDash->lengths[0] == dash->lengths[0] &&
         stroked(other) && !filled(other) && sameStroke(object, other) && onePath(other);
}

// A solid stroke of the same line.
bool solidPiece(const VKPDFPageObject *object, const VKPDFPageObject *other) {
  // Several paths are accepted here because one solid object can hold the connectors of several
  // dotted lines; joinDashedPieces adds its own test for a single path.
  return other->kind == kVKPDFObjectPath && dashCount(dashOf(other)) == 0 && stroked(other) &&
         !filled(other) && sameStroke(object, other) && other->paths != nullptr;
}

// Boxes from 0 to 50 and from 50.08 to 100 touch; with a start at 50.2 they do not.
bool VKRectOverlapOrTouch(const VKRect &a, const VKRect &b) {
  return a.left <= b.right + kTouchTolerance && b.left <= a.right + kTouchTolerance &&
         a.top <= b.bottom + kTouchTolerance && b.top <= a.bottom + kTouchTolerance;
}

// The number of records from the object on that pass the test.
template <typename Test>
int32_t runLength(VKPDFPageObject *first, Test test) {
  int32_t length = 0;
  // The test sees the records in order, once each, up to the first that fails; joinDashedPieces
  // relies on this to track the last match. A null start gives 0.
  for (VKPDFPageObject *record = first; record != nullptr && record->kind != kVKPDFObjectPageEnd;
       record = VKPDFFollowingObject(record, 1)) {
    if (!test(record)) break;
    ++length;
  }
  return length;
}

// Appends the points of the path to the last path of the list.
void appendPoints(VKPDFContext *context, VKArray **list, VKPath *path) {
  VKPathPoint *points = pointsOf(path);
  // Points are copied and the source path is left as it was, so the object's own path can feed the
  // list that will replace it.
  for (int64_t index = 0; index < pointCount(path); ++index) {
    VKPathPoint point = points[index];
    VKPDFAddPathPoint(context, context->currentPage, list, &point, 0);
  }
}

void appendPoint(VKPDFContext *context, VKArray **list, VKPoint position) {
  VKPathPoint point;
  point.anchor = point.leftDirection = point.rightDirection = position;
  VKPDFAddPathPoint(context, context->currentPage, list, &point, 0);
}

VKPoint centerOf(const VKRect &rect) {
  return VKPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The object takes the new path list; closeFirst closes its first path.
void takePaths(VKPDFContext *context, VKPDFPageObject *object, VKArray *list, bool closeFirst) {
  if (list == nullptr) return;
  if (closeFirst) VKPDFCloseFirstPath(context, context->currentPage, &list);
  // This brings the new paths' bounds up to date, while object->bounds keeps the rectangle of the
  // first piece.
  VKPDFUpdatePathListBounds(list);
  // The old paths may go only now, after the joins have read their points.
  VKReleaseAndNull(&object->paths);
  object->paths = list;
  object->objectFlags &= ~kVKPDFObjectFlagSharedClip;
  object->kind = kVKPDFObjectPath;
}

// The record stays in the list; its new kind makes it fail alike, solidPiece and isDot from here
// on.
void consume(VKPDFPageObject *object) { object->kind = kVKPDFObjectEmpty; }

bool isDot(const VKPDFPageObject *object, const VKPDFPageObject *other) {
  const VKPDFDashPattern *dash = dashOf(object);
  const VKPDFDashPattern *otherDash = dashOf(other);
  if (other->kind != kVKPDFObjectPath || otherDash == nullptr ||
      dashCount(otherDash) != dashCount(dash) || otherDash->lengths[0] != dash->lengths[0] ||
      !filled(other) || stroked(other) || other->paths == nullptr || other->paths->count() != 1)
    return false;
  VKPath *path = pathAt(other->paths, 0);
  const int64_t count = pointCount(path);
  const VKRect &bounds = other->bounds;
  // A dot is about as wide and high as the stroke: for a line width of 4, a box of 3.5 by 4.5 fits
  // and one of 6 by 4 does not.
  return (count == 0 || count == kDotPointCount) &&
         VKDifferenceWithin(bounds.right - bounds.left, object->lineWidth, kDotSizeTolerance) &&
         VKDifferenceWithin(bounds.bottom - bounds.top, object->lineWidth, kDotSizeTolerance);
}

// Lines drawn with a dot pattern and a dot object for each dash.
void joinDotsAndLines(VKPDFContext *context, VKPDFPageObject *object) {
  const int32_t lines =
      runLength(object, [&](const VKPDFPageObject *r) { return alike(object, r); });
  VKPDFPageObject *firstDot = VKPDFFollowingObject(object, lines);
  int32_t dots = runLength(firstDot, [&](const VKPDFPageObject *r) { return isDot(object, r); });
  if (dots < lines) return;
  // Each line needs a dot at its start and one more may mark the far end: 3 lines with 5 dots use
  // 4 of them, and with 2 dots nothing is joined.
  dots = std::min(dots, lines + 1);
  VKArray *list = nullptr;
  VKPDFBeginPath(context, context->currentPage, &list);
  for (int32_t index = 0; index < lines; ++index) {
    VKPDFPageObject *line = VKPDFFollowingObject(object, index);
    VKPDFPageObject *dot = VKPDFFollowingObject(firstDot, index);
    appendPoint(context, &list, centerOf(dot->bounds));
    appendPoints(context, &list, pathAt(line->paths, 0));
    if (index > 0) consume(line);
    consume(dot);
  }
  if (dots > lines) {
    VKPDFPageObject *last = VKPDFFollowingObject(firstDot, lines);
    appendPoint(context, &list, centerOf(last->bounds));
    consume(last);
  }
  // With no dot left for the far end, the last line is taken to lead back to the first dot and the
  // path is closed. A single line stays open.
  takePaths(context, object, list, lines > 1 && dots == lines);
  object->lineStyle = kVKPDFLineDotted;
}

// Dotted lines followed by the solid stroke that joins them.
void joinDotsAndSolid(VKPDFContext *context, VKPDFPageObject *object) {
  const int32_t lines =
      runLength(object, [&](const VKPDFPageObject *r) { return alike(object, r); });
  VKPDFPageObject *solid = VKPDFFollowingObject(object, lines);
  // Set before the tests below, so the line becomes dotted even when no solid stroke can be joined
  // to it.
  object->kind = kVKPDFObjectPath;
  object->lineStyle = kVKPDFLineDotted;
  if (solid == nullptr || !solidPiece(object, solid) || solid->paths->count() < lines) return;
  // Every path is checked before any record is emptied, so one that is not a two-point segment
  // leaves all the pieces in place.
  for (int64_t index = 0; index < solid->paths->count(); ++index) {
    if (pointCount(pathAt(solid->paths, index)) != 2) return;
  }
  // A single line keeps its own path and only its start moves: a solid from 0 to 10 and a line
  // from 10 to 100 give one line from 0 to 100.
  if (lines == 1) {
    VKPathPoint *first = pointsOf(pathAt(object->paths, 0));
    VKPathPoint *solidFirst = pointsOf(pathAt(solid->paths, 0));
    if (first != nullptr && solidFirst != nullptr) {
      *first = *solidFirst;
      VKPDFPathListBoundsUnion(object->paths, &object->bounds);
    }
    consume(solid);
    return;
  }
  VKArray *list = nullptr;
  VKPDFBeginPath(context, context->currentPage, &list);
  for (int32_t index = 0; index < lines; ++index) {
    VKPDFPageObject *line = VKPDFFollowingObject(object, index);
    appendPoints(context, &list, pathAt(line->paths, 0));
    appendPoints(context, &list, pathAt(solid->paths, index));
    if (index > 0) consume(line);
  }
  consume(solid);
  takePaths(context, object, list, false);
  object->lineStyle = kVKPDFLineDotted;
}

int32_t dashKindOf(const VKPDFDashPattern *dash, int32_t count) {
  const double *length = dash->lengths;
  if (count < 3) {
    // The caller has checked that the gap is above 0. A pattern of 3 and 2 gives 1.5 and is
    // dashed; 4 and 2 gives 2 and is long dashed.
    const double ratio = length[0] / length[1];
    const bool even =
        std::fabs(ratio - 1.5) <= kRatioTolerance || std::fabs(ratio - 1.0) <= kRatioTolerance;
    return even ? kVKPDFLineDashed : kVKPDFLineLongDashed;
  }
  // Here 3, 2, 1, 2 is irregular because 2 differs from 3, while 2, 2, 2, 2 is dashed.
  const bool irregular = length[1] != length[0] || length[3] != length[2];
  return irregular ? kVKPDFLineIrregularDash : kVKPDFLineDashed;
}

// Dashed pieces followed by the solid pieces between them.
void joinDashedPieces(VKPDFContext *context, VKPDFPageObject *object, double ratio) {
  // Both runs share this variable, so the first solid is measured against the last dashed piece.
  VKPDFPageObject *previous = object;
  const int32_t dashed = runLength(object, [&](VKPDFPageObject *r) {
    const VKPDFDashPattern *dash = dashOf(r);
    const bool fits =
        r == object || (alike(object, r) && dash->lengths[0] > 0 && dash->lengths[1] > 0 &&
                        std::fabs(dash->lengths[0] / dash->lengths[1] - ratio) <= kRatioTolerance &&
                        (VKRectOverlapOrTouch(r->bounds, previous->bounds) ||
                         VKRectOverlapOrTouch(r->bounds, object->bounds)));
    if (fits) previous = r;
    return fits;
  });
  VKPDFPageObject *firstSolid = VKPDFFollowingObject(object, dashed);
  int32_t solids = runLength(firstSolid, [&](VKPDFPageObject *r) {
    // The object is tried as well as the previous piece because solids may lie on both sides of
    // it: after a solid on its left, the one on its right touches only the object.
    const bool fits = solidPiece(object, r) && onePath(r) &&
                      (VKRectOverlapOrTouch(r->bounds, previous->bounds) ||
                       VKRectOverlapOrTouch(r->bounds, object->bounds));
    if (fits) previous = r;
    return fits;
  });
  if (solids == 0 || solids < dashed) return;
  solids = std::min(solids, dashed + 1);
  // One solid more than dashes puts a solid at both ends, as in solid, dash, solid. Equal numbers
  // start with the dash, and two or more such pairs are closed into a loop below.
  const bool solidFirst = solids > dashed;
  VKArray *list = nullptr;
  VKPDFBeginPath(context, context->currentPage, &list);
  for (int32_t index = 0; index < solids; ++index) {
    VKPDFPageObject *solid = VKPDFFollowingObject(firstSolid, index);
    VKPDFPageObject *piece = index < dashed ? VKPDFFollowingObject(object, index) : nullptr;
    if (solidFirst) appendPoints(context, &list, pathAt(solid->paths, 0));
    if (piece != nullptr) appendPoints(context, &list, pathAt(piece->paths, 0));
    if (!solidFirst) appendPoints(context, &list, pathAt(solid->paths, 0));
    if (piece != nullptr && piece != object) consume(piece);
    consume(solid);
  }
  takePaths(context, object, list, dashed > 1 && solids == dashed);
}

}  // namespace

int32_t VKPDFJoinDashedStrokes(VKPDFContext *context, VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr || object->kind != kVKPDFObjectPath) return 0;
  const VKPDFDashPattern *dash = dashOf(object);
  const int32_t count = dashCount(dash);
  if (count == 0 || !stroked(object) || object->lineWidth == 0 || filled(object) ||
      !onePath(object))
    return 0;
  VKPath *first = pathAt(object->paths, 0);
  // Closed outlines keep their style; only open lines are joined.
  if (first == nullptr || (first->record.flags & kVKPDFPathOpen) == 0) return 0;
  const double dashLength = dash->lengths[0];
  if (dashLength <= kDotLength) {
    object->lineStyle = kVKPDFLineDotted;
    // Either condition means the dots are looked for as filled objects of their own; otherwise a
    // solid stroke is expected after the lines.
    if (dashLength == kDotLength || context->producerCode == kQuarkXPressProducer) {
      joinDotsAndLines(context, object);
    } else {
      joinDotsAndSolid(context, object);
    }
    return 0;
  }
  // A second entry above 0 is needed for the ratio; a pattern without one leaves the line style as
  // it was.
  if (count > 1 && dashLength > 0 && dash->lengths[1] > 0) {
    object->lineStyle = dashKindOf(dash, count);
    joinDashedPieces(context, object, dashLength / dash->lengths[1]);
  }
  return 0;
}
