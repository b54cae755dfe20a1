// Paths, painting, clipping and shading fills: m l c v y h re
// W W* n S s f F f* B B* b b* sh and the "/Rect" name.

#include <cmath>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFExternalImageFrame.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

namespace {

// Used both for finding a matrix's rotation and skew and for snapping the resulting angles.
constexpr double kTransformTolerance = 6.25e-5;
constexpr double kPi = 3.14159265358979323846;

// Segment types of path point records.
constexpr int16_t kSegmentLine = 0;
// The three curve types tell which control points were written out: c gives both, v takes its
// first from the current point, and y uses the end point as its second.
constexpr int16_t kSegmentCurve = 1;
constexpr int16_t kSegmentCurveV = 3;
constexpr int16_t kSegmentCurveY = 7;

VKPDFCurrentObject &current(VKPDFPage *page) { return page->reading->currentObject; }

// Path points are stored in page coordinates, so operands pass through here before they reach
// addPoint.
VKPoint mappedPoint(const VKPDFPage *page, double x, double y) {
  VKPDFMapPoint(page, &x, &y);
  return {x, y};
}

// Appends one segment to the current path. For a curve, a is the second control point, b the first
// and c the end point; for a line all three are the same point. The points must already be mapped.
void addPoint(VKPDFContext *context, VKPDFPage *page, int16_t segment, VKPoint a, VKPoint b,
              VKPoint c) {
  VKPathPoint point;
  point.kind = segment;
  point.flag = segment == kSegmentLine ? 0 : 1;
  point.anchor = a;
  point.leftDirection = b;
  point.rightDirection = c;
  VKPDFAddPathPoint(context, page, &page->reading->paths, &point, point.flag);
  // Kept in page coordinates, which is why curveToV uses it without mapping it again.
  page->reading->graphicsState.currentPoint = c;
}

void moveTo(VKPDFContext *context, VKPDFPage *page, int32_t) {
  // Only the first m of a path clears the current object. A later m adds another subpath to the
  // same object, whose kind and flags must survive.
  if (page->reading->paths == nullptr) VKPDFResetCurrentObject(&current(page));
  VKPDFBeginPath(context, page, &page->reading->paths);
  const VKPoint point =
      mappedPoint(page, VKPDFOperandReal(context, 0), VKPDFOperandReal(context, 1));
  addPoint(context, page, kSegmentLine, point, point, point);
}

void lineTo(VKPDFContext *context, VKPDFPage *page, int32_t) {
  current(page).kind = kVKPDFObjectPath;
  const VKPoint point =
      mappedPoint(page, VKPDFOperandReal(context, 0), VKPDFOperandReal(context, 1));
  addPoint(context, page, kSegmentLine, point, point, point);
}

void curveTo(VKPDFContext *context, VKPDFPage *page, int32_t) {
  current(page).kind = kVKPDFObjectPath;
  // The operands come as first control, second control, end point, while addPoint wants the second
  // control first; hence b is read before a.
  const VKPoint b = mappedPoint(page, VKPDFOperandReal(context, 0), VKPDFOperandReal(context, 1));
  const VKPoint a = mappedPoint(page, VKPDFOperandReal(context, 2), VKPDFOperandReal(context, 3));
  const VKPoint c = mappedPoint(page, VKPDFOperandReal(context, 4), VKPDFOperandReal(context, 5));
  addPoint(context, page, kSegmentCurve, a, b, c);
}

void curveToV(VKPDFContext *context, VKPDFPage *page, int32_t) {
  current(page).kind = kVKPDFObjectPath;
  const VKPoint a = mappedPoint(page, VKPDFOperandReal(context, 0), VKPDFOperandReal(context, 1));
  const VKPoint c = mappedPoint(page, VKPDFOperandReal(context, 2), VKPDFOperandReal(context, 3));
  VKPoint b = page->reading->graphicsState.currentPoint;
  // After h or a turned rectangle there is no current point, so the curve's own second control
  // point serves as the first one too.
  if (b.x == kVKPDFNoCoordinate) b = a;
  addPoint(context, page, kSegmentCurveV, a, b, c);
}

void curveToY(VKPDFContext *context, VKPDFPage *page, int32_t) {
  current(page).kind = kVKPDFObjectPath;
  const VKPoint b = mappedPoint(page, VKPDFOperandReal(context, 0), VKPDFOperandReal(context, 1));
  const VKPoint c = mappedPoint(page, VKPDFOperandReal(context, 2), VKPDFOperandReal(context, 3));
  // The end point is passed twice because y has its second control point there.
  addPoint(context, page, kSegmentCurveY, c, b, c);
}

void closePath(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFCloseFirstPath(context, page, &page->reading->paths);
  VKPDFUpdatePathListBounds(page->reading->paths);
  // Either the mark left by an earlier rectangle or the shape of the points themselves makes this
  // a rectangle, so four lines drawn by hand can end up with the same kind as re.
  const bool rectangle = (current(page).flags & kVKPDFCurrentRectangle) != 0 ||
                         VKPDFPathListKind(page->reading->paths) == kVKPDFPathRectangle;
  current(page).kind = rectangle ? kVKPDFObjectRectangle : kVKPDFObjectPath;
  // Marks the current point as absent, which curveToV tests for.
  page->reading->graphicsState.currentPoint = {kVKPDFNoCoordinate, kVKPDFNoCoordinate};
}

void rectangle(VKPDFContext *context, VKPDFPage *page, int32_t) {
  const double x = VKPDFOperandReal(context, 0);
  const double y = VKPDFOperandReal(context, 1);
  const double width = VKPDFOperandReal(context, 2);
  const double height = VKPDFOperandReal(context, 3);
  // The sides are given as top, left, bottom, right, still in the content's own coordinates with y
  // upwards: 10 20 100 50 re gives top 70, left 10, bottom 20, right 110. VKPDFAddRectangle does
  // the mapping and puts the sides in order.
  current(page).bounds = {y + height, x, y, x + width};
  VKPDFAddRectangle(context, page);
}

// Negative sizes and flipping matrices leave sides reversed; top 70 and bottom 20 become 20 and
// 70. Code that measures width or height relies on this order.
void orderSides(VKRect *rect) {
  if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
  if (rect->left > rect->right) std::swap(rect->left, rect->right);
}

// The union of the current path list's bounds.
void unitePathBounds(VKPDFPage *page) {
  VKPDFUpdatePathListBounds(page->reading->paths);
  VKPDFPathListBoundsUnion(page->reading->paths, &current(page).bounds);
}

// A rectangle under a turned or skewed matrix: nothing later turns its
// frame, so its path goes through the four corners where the page shows
// them. Turned a quarter or a half, it is still an upright rectangle.
void addTurnedRectangle(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = current(page);
  // Copied before the path is built, because unitePathBounds writes the object's bounds. They are
  // still unmapped here, so each corner is mapped exactly once.
  const VKRect rect = object.bounds;
  VKPDFBeginPath(context, page, &page->reading->paths);
  for (const VKPoint corner : {VKPoint{rect.left, rect.bottom}, VKPoint{rect.right, rect.bottom},
                               VKPoint{rect.right, rect.top}, VKPoint{rect.left, rect.top}}) {
    const VKPoint point = mappedPoint(page, corner.x, corner.y);
    addPoint(context, page, kSegmentLine, point, point, point);
  }
  VKPDFCloseFirstPath(context, page, &page->reading->paths);
  unitePathBounds(page);
  page->reading->graphicsState.currentPoint = {kVKPDFNoCoordinate, kVKPDFNoCoordinate};
  // The kind is decided from the mapped corners: a quarter turn leaves the sides upright and gives
  // a rectangle, while a turn of 30 degrees gives a general path and takes back the rectangle
  // mark.
  if (VKPDFPathListKind(page->reading->paths) == kVKPDFPathRectangle) {
    object.kind = kVKPDFObjectRectangle;
    object.flags |= kVKPDFCurrentRectangle;
  } else {
    object.kind = kVKPDFObjectPath;
    object.flags = static_cast<uint8_t>(object.flags & ~kVKPDFCurrentRectangle);
  }
}

// Adds the current path to the clip in force and notes in clipFlags what sort of clip it was. The
// flags are only added to here, so marks of earlier clips remain beside the new one.
void clip(VKPDFContext *context, VKPDFPage *page, bool evenOdd) {
  VKPDFCurrentObject &object = current(page);
  object.flags = static_cast<uint8_t>(evenOdd ? (object.flags | kVKPDFCurrentEvenOddClip)
                                              : (object.flags & ~kVKPDFCurrentEvenOddClip));
  VKPDFGraphicsState &state = page->reading->graphicsState;
  // With no path built, the object's bounds serve as the clipping rectangle just as they stand.
  if (page->reading->paths == nullptr) {
    VKPDFAddRectPath(context, page, &page->reading->paths, &object.bounds);
    VKPDFCombineClipPath(context, page);
    state.clipFlags |= kVKPDFClipRectangle;
    return;
  }
  unitePathBounds(page);
  VKPDFCombineClipPath(context, page);
  // The object's bounds now follow the combined clip rather than the path that was just added.
  if (state.clipPaths != nullptr) {
    VKPDFUpdatePathListBounds(state.clipPaths);
    VKPDFPathListBoundsUnion(state.clipPaths, &object.bounds);
  }
  // The even-odd rule is noted ahead of the shape, so a rectangle clipped with W* is marked
  // even-odd and not rectangular. VKPDFAddRectangle looks for that mark.
  if (evenOdd) {
    state.clipFlags |= kVKPDFClipEvenOdd;
  } else if (VKPDFPathListKind(state.clipPaths) == kVKPDFPathRectangle) {
    state.clipFlags |= kVKPDFClipRectangle;
  } else {
    state.clipFlags |= kVKPDFClipGeneral;
  }
}

void clipNonZero(VKPDFContext *context, VKPDFPage *page, int32_t) { clip(context, page, false); }
void clipEvenOdd(VKPDFContext *context, VKPDFPage *page, int32_t) { clip(context, page, true); }

// Ends a path without emitting a record: the path goes to the clip, and the fill and stroke bits
// are dropped so that they do not reach a later object.
void endPath(VKPDFContext *context, VKPDFPage *page, int32_t) {
  if (page->reading->paths != nullptr) {
    unitePathBounds(page);
    VKPDFCombineClipPath(context, page);
  }
  page->reading->graphicsState.paintFlags &=
      static_cast<uint16_t>(~(kVKPDFStateFill | kVKPDFStateStroke));
}

// Emits the current object and starts the next one afresh.
void emit(VKPDFContext *context, VKPDFPage *page) {
  VKPDFEmitPageObject(context, page);
  // Emission clears only what it moved into the record, so the kind, flags and bounds of this
  // object have to be reset here.
  VKPDFResetCurrentObject(&current(page));
}

void stroke(VKPDFContext *context, VKPDFPage *page, bool close) {
  // Without a current path (a second S, or S after n) there is nothing to
  // stroke.
  if (page->reading->paths == nullptr) return;
  if (close) {
    VKPDFCloseFirstPath(context, page, &page->reading->paths);
  } else {
    VKPDFUpdatePathListBounds(page->reading->paths);
  }
  // A nonzero result ends the operator here, before a record is emitted. The last argument is 1
  // for stroking and 0 for filling.
  if (VKPDFRunPatternCell(context, page, 1) != 0) return;
  if (current(page).kind == 0) current(page).kind = kVKPDFObjectPath;
  unitePathBounds(page);
  page->reading->graphicsState.paintFlags |= kVKPDFStateStroke;
  emit(context, page);
  // Taken back at once, so that a following fill is not emitted as stroked as well.
  page->reading->graphicsState.paintFlags &= static_cast<uint16_t>(~kVKPDFStateStroke);
}

void strokePath(VKPDFContext *context, VKPDFPage *page, int32_t) { stroke(context, page, false); }
void closeStrokePath(VKPDFContext *context, VKPDFPage *page, int32_t) {
  stroke(context, page, true);
}

// Fills and shadings merged inside such marked content are given full opacity whatever the
// graphics state says.
bool insideMarkedImageOrArtifact(const VKPDFPage *page) {
  return (page->loopFlags & (kVKPDFMarkFigure | kVKPDFMarkInlineImage | kVKPDFMarkArtifact)) != 0;
}

// The graphics state marks a missing opacity with a sentinel, which must not reach a record as an
// alpha value.
double opacityOrOne(double value) { return value == kVKPDFUnsetReal ? 1.0 : value; }

// A filled path is degenerate when either side is thin, whatever its kind
// (a path's kind alone would ask for both sides): a fill of no area paints
// nothing, and a zero-height line filled after its stroke then joins the
// stroked object instead of making a second item that shows nothing.
constexpr int32_t kFillDegenerateMode = kVKRectDegenerateEitherSide;

// A fill whose path cannot be painted fills the previous object when that is
// the same outline; true when merged.
bool mergeFill(VKPDFContext *, VKPDFPage *page, bool evenOdd) {
  const int64_t count = VKPDFPageObjectCount(page->objects);
  if (count == 0) return false;
  VKPDFPageObject &last = VKPDFPageObjects(page->objects)[count - 1];
  const VKPDFCurrentObject &object = current(page);
  // The last record must have the same kind, nearly the same bounds, a path and no fill yet. For
  // example, a line from 0 0 to 100 0 that is stroked, then drawn again and filled, has no height;
  // its fill lands on the stroked record instead of making another one.
  if (last.kind != object.kind || (last.paint.flags & kVKPDFPaintFill) != 0 ||
      last.paths == nullptr || !VKRectsNearlyEqual1(&last.bounds, &object.bounds)) {
    return false;
  }
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  last.paint.flags |= kVKPDFPaintFill | kVKPDFPaintFillSet;
  last.paint.fillColorId = state.colour.fillColor.listIndex;
  last.paint.fillColorSecondId = state.colour.fillColor.swatchId;
  last.paint.fillTint = state.colour.fillColor.tint;
  if (state.parameters.fillOverprint == 1) last.paint.flags |= kVKPDFPaintFillOverprint;
  if (evenOdd) {
    last.paint.flags |= kVKPDFPaintEvenOdd;
    last.objectFlags |= kVKPDFObjectFlagEvenOddFill;
  }
  last.paint.fillAlpha =
      insideMarkedImageOrArtifact(page) ? 1.0 : opacityOrOne(state.parameters.fillOpacity);
  return true;
}

// Fills the current path, either as a record of its own or, when it has no area, through
// mergeFill. The even-odd mark is set or cleared first, so that an earlier f* does not affect a
// plain f.
void fill(VKPDFContext *context, VKPDFPage *page, bool evenOdd) {
  VKPDFCurrentObject &object = current(page);
  object.flags = static_cast<uint8_t>(evenOdd ? (object.flags | kVKPDFCurrentEvenOddFill)
                                              : (object.flags & ~kVKPDFCurrentEvenOddFill));
  if (page->reading->paths != nullptr) unitePathBounds(page);
  if (VKPDFRunPatternCell(context, page, 0) != 0) return;
  if (object.kind == 0) object.kind = kVKPDFObjectPath;
  unitePathBounds(page);
  // A path needs at least one subpath of several points and two sides that are not thin: bounds
  // 100 wide and 0 high fail, 100 by 50 pass.
  if (page->reading->paths == nullptr || VKPDFCountMultiPointPaths(page->reading->paths) == 0 ||
      VKRectIsDegenerate(&object.bounds, kFillDegenerateMode)) {
    // Merged or not, the path is dropped and the object reset, so an outline that cannot be
    // painted does not run into the next one.
    mergeFill(context, page, evenOdd);
    VKReleaseAndNull(&page->reading->paths);
    VKPDFResetCurrentObject(&object);
    return;
  }
  page->reading->graphicsState.paintFlags |= kVKPDFStateFill | kVKPDFStateFillSet;
  emit(context, page);
}

void fillNonZero(VKPDFContext *context, VKPDFPage *page, int32_t) { fill(context, page, false); }
void fillEvenOdd(VKPDFContext *context, VKPDFPage *page, int32_t) { fill(context, page, true); }

// Shared by B, B*, b and b*. Fill and stroke go out in a single record, so the even-odd marks for
// both are set or cleared together.
void fillStroke(VKPDFContext *context, VKPDFPage *page, bool evenOdd, bool close) {
  VKPDFCurrentObject &object = current(page);
  const uint8_t marks = kVKPDFCurrentEvenOddFill | kVKPDFCurrentEvenOddStroke;
  object.flags = static_cast<uint8_t>(evenOdd ? (object.flags | marks) : (object.flags & ~marks));
  if (close) {
    VKPDFCloseFirstPath(context, page, &page->reading->paths);
  } else {
    VKPDFUpdatePathListBounds(page->reading->paths);
  }
  if (object.kind == 0) object.kind = kVKPDFObjectPath;
  unitePathBounds(page);
  if (page->reading->paths == nullptr || VKPDFCountMultiPointPaths(page->reading->paths) == 0 ||
      VKRectIsDegenerate(&object.bounds, kFillDegenerateMode)) {
    VKReleaseAndNull(&page->reading->paths);
    VKPDFResetCurrentObject(&object);
    return;
  }
  page->reading->graphicsState.paintFlags |=
      kVKPDFStateFill | kVKPDFStateStroke | kVKPDFStateFillSet;
  emit(context, page);
  // The stroke bit must not outlast this record, or a later fill would be stroked too.
  page->reading->graphicsState.paintFlags &= static_cast<uint16_t>(~kVKPDFStateStroke);
}

void fillStrokeNonZero(VKPDFContext *context, VKPDFPage *page, int32_t) {
  fillStroke(context, page, false, false);
}
void fillStrokeEvenOdd(VKPDFContext *context, VKPDFPage *page, int32_t) {
  fillStroke(context, page, true, false);
}
void closeFillStrokeNonZero(VKPDFContext *context, VKPDFPage *page, int32_t) {
  fillStroke(context, page, false, true);
}
void closeFillStrokeEvenOdd(VKPDFContext *context, VKPDFPage *page, int32_t) {
  fillStroke(context, page, true, true);
}

// Snaps the matrix's rotation before emission, since a shading without an axis of its own takes
// its angle from there.
void recordCTMAngle(VKPDFPage *page) {
  page->reading->graphicsState.ctmRotation =
      VKPDFSnapAngle(page->reading->graphicsState.ctmRotation, kTransformTolerance);
}

void emitShading(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = current(page);
  page->reading->graphicsState.paintFlags |= kVKPDFStateFill | kVKPDFStateFillSet;
  // A general path keeps its kind; anything else, including an object with no kind yet, goes out
  // as a rectangle.
  if (object.kind != kVKPDFObjectPath) object.kind = kVKPDFObjectRectangle;
  recordCTMAngle(page);
  emit(context, page);
}

// sh merged into the page's last path or rectangle; true when merged.
bool mergeShading(VKPDFContext *context, VKPDFPage *page) {
  const int64_t count = VKPDFPageObjectCount(page->objects);
  if (count == 0) return false;
  VKPDFPageObject &last = VKPDFPageObjects(page->objects)[count - 1];
  // The outlines are not compared, as the caller comes here only with a path that has no area of
  // its own. A record that is already shaded is refused, so a second shading becomes a separate
  // object.
  if ((last.kind != kVKPDFObjectPath && last.kind != kVKPDFObjectRectangle) ||
      (last.paint.flags & kVKPDFPaintShading) != 0) {
    return false;
  }
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  const bool opaque = insideMarkedImageOrArtifact(page);
  last.paint.flags |= kVKPDFPaintFill | kVKPDFPaintFillSet | kVKPDFPaintShading;
  last.paint.fillColorId = state.colour.fillColor.listIndex;
  last.paint.fillColorSecondId = state.colour.fillColor.swatchId;
  last.paint.fillTint = state.colour.fillColor.tint;
  // The stroke colour is brought up to date too, but the stroke bit is left alone: a record that
  // was not stroked stays so.
  last.paint.strokeColorId = state.colour.strokeColor.listIndex;
  last.paint.strokeColorSecondId = state.colour.strokeColor.swatchId;
  last.paint.strokeTint = state.colour.strokeColor.tint;
  last.paint.fillAlpha = opaque ? 1.0 : opacityOrOne(state.parameters.fillOpacity);
  last.paint.strokeAlpha = opaque ? 1.0 : opacityOrOne(state.parameters.strokeOpacity);
  VKPDFAttachShading(context, page, &last);
  return true;
}

// Paints the shading chosen by the last name operand. With no path it covers the clip area; with a
// path of some area it fills that path; a path without area lets the shading go to the previous
// record if that one accepts it. The shading bit is set only while this runs.
void shadingFill(VKPDFContext *context, VKPDFPage *page, int32_t) {
  // Read before the shading is selected and put back after painting, so the clip slot ends as it
  // began whatever selection and emission did to it.
  VKArray *clipBefore = page->reading->graphicsState.clipPaths;
  // When no shading could be selected nothing is painted, but the name is still cleared so that a
  // later operator does not pick it up.
  if (VKPDFSelectShading(context, page) == 0) {
    VKPDFClearLastName(context);
    return;
  }
  VKPDFGraphicsState &state = page->reading->graphicsState;
  VKPDFCurrentObject &object = current(page);
  state.paintFlags |= kVKPDFStateShading;
  if (page->reading->paths == nullptr) {
    if (state.clipPaths != nullptr) {
      // Without a path the clip supplies both the extent and the kind of the object.
      VKPDFPathListBoundsUnion(state.clipPaths, &object.bounds);
      const bool rectangle = (object.flags & kVKPDFCurrentRectangle) != 0 ||
                             VKPDFPathListKind(state.clipPaths) == kVKPDFPathRectangle;
      object.kind = rectangle ? kVKPDFObjectRectangle : kVKPDFObjectPath;
    }
    emitShading(context, page);
  } else {
    unitePathBounds(page);
    if (VKRectIsDegenerate(&object.bounds, kVKRectDegenerateEitherSide) &&
        mergeShading(context, page)) {
      VKReleaseAndNull(&page->reading->paths);
      VKPDFResetCurrentObject(&object);
      state.paintFlags &= static_cast<uint16_t>(~kVKPDFStateShading);
    } else {
      emitShading(context, page);
    }
  }
  page->reading->graphicsState.paintFlags &= static_cast<uint16_t>(~kVKPDFStateShading);
  page->reading->graphicsState.clipPaths = clipBefore;
  VKPDFClearLastName(context);
}

// Each row holds the operator, its number of operands and its handler. The count for sh is 0
// because its operand is a name, which is kept apart from the numbers. F and f share one handler.
constexpr VKPDFOperator kOperators[] = {
    {"m", 2, moveTo},
    {"l", 2, lineTo},
    {"c", 6, curveTo},
    {"v", 4, curveToV},
    {"y", 4, curveToY},
    {"h", 0, closePath},
    {"re", 4, rectangle},
    {"W", 0, clipNonZero},
    {"W*", 0, clipEvenOdd},
    {"n", 0, endPath},
    {"S", 0, strokePath},
    {"s", 0, closeStrokePath},
    {"f", 0, fillNonZero},
    {"F", 0, fillNonZero},
    {"f*", 0, fillEvenOdd},
    {"B", 0, fillStrokeNonZero},
    {"B*", 0, fillStrokeEvenOdd},
    {"b", 0, closeFillStrokeNonZero},
    {"b*", 0, closeFillStrokeEvenOdd},
    {"sh", 0, shadingFill},
};

}  // namespace

// The result points into a constant table that lives as long as the program, so there is nothing
// to release.
VKPDFOperatorFamily VKPDFPathOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}

// The current matrix comes first and the page matrix second, and the order matters: if the first
// doubles and the second adds 10, then 5 becomes 20, not 30.
void VKPDFMapPoint(const VKPDFPage *page, double *x, double *y) {
  VKPoint point = {*x, *y};
  VKMatrixApplyToPoint(&page->reading->graphicsState.ctm, &point);
  VKMatrixApplyToPoint(&page->reading->graphicsState.pageMatrix, &point);
  *x = point.x;
  *y = point.y;
}

// Clips to a rectangle given in content coordinates, as re W n would, without losing a path under
// construction. The object fields saved here are put back at the end; the fill and stroke bits
// cleared by endPath, and the rectangle angles in the graphics state, are not.
void VKPDFClipToRectangle(VKPDFContext *context, VKPDFPage *page, const VKRect &rect) {
  VKPDFCurrentObject &object = current(page);
  const int32_t kind = object.kind;
  const VKRect bounds = object.bounds;
  const double rotation = object.rotation;
  const double skew = object.skew;
  const double shearOffset = object.shearOffset;
  const uint8_t flags = object.flags;
  VKArray *paths = page->reading->paths;
  // Detached so that the clip is built from the rectangle alone; the local pointer holds the path
  // meanwhile.
  page->reading->paths = nullptr;

  // Without a kind the rectangle is classified afresh instead of taking on that of the interrupted
  // path.
  object.kind = 0;
  object.bounds = rect;
  VKPDFAddRectangle(context, page);
  clip(context, page, false);
  endPath(context, page, 0);
  // Drops whatever is left of the clipping path before the slot is overwritten; otherwise that
  // list would leak.
  VKReleaseAndNull(&page->reading->paths);

  page->reading->paths = paths;
  object.kind = kind;
  object.bounds = bounds;
  object.rotation = rotation;
  object.skew = skew;
  object.shearOffset = shearOffset;
  object.flags = flags;
}

// The same steps as W n, or W* n when evenOdd is true, for callers that have already built the
// path.
void VKPDFClipToCurrentPath(VKPDFContext *context, VKPDFPage *page, bool evenOdd) {
  clip(context, page, evenOdd);
  endPath(context, page, 0);
}

// Turns the current object's bounds, given in content coordinates, into a path on the page. An
// upright rectangle is added by its mapped bounds; a turned or skewed one goes corner by corner
// through addTurnedRectangle; an external image's frame is placed by its own function. The bounds,
// kind and flags must be set before the call, since all three influence the result.
void VKPDFAddRectangle(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = current(page);
  VKPDFGraphicsState &state = page->reading->graphicsState;
  VKRect bounds = object.bounds;
  VKMatrixApplyToRect(&state.ctm, &bounds, false);
  VKMatrixApplyToRect(&state.pageMatrix, &bounds, false);
  const VKRect unit = {0, 0, 1, 1};
  VKTransformedRect mapped;
  // A unit square sent through the current matrix shows its rotation, skew and flips without the
  // size of the rectangle playing a part.
  VKTransformRectCorners(&unit, &state.ctm, kTransformTolerance, &mapped, false);
  state.rectRotation = VKPDFSnapAngle(mapped.rotation, kTransformTolerance);
  state.rectSkew = VKPDFSnapAngle(mapped.skew, kTransformTolerance);
  state.paintFlags =
      static_cast<uint16_t>(state.paintFlags & ~(kVKPDFStateRectFlipH | kVKPDFStateRectFlipV));
  if (mapped.horizontalFlip != 0) state.paintFlags |= kVKPDFStateRectFlipH;
  if (mapped.verticalFlip != 0) state.paintFlags |= kVKPDFStateRectFlipV;
  const bool turned = mapped.rotation != 0 || mapped.skew != 0;
  if (turned) {
    object.rotation = state.rectRotation;
    object.skew = state.rectSkew;
    if (mapped.rotation != 0) {
      // Turns the mapped box back about its own centre to find the unrotated frame. A box 100 wide
      // and 20 high under a quarter turn becomes 20 wide and 100 high around the same centre. Both
      // corners need the same centre, so it is copied before the bounds change.
      const VKRect centre = bounds;
      VKPoint topLeft = {bounds.left, bounds.top};
      VKPoint bottomRight = {bounds.right, bounds.bottom};
      VKRotatePointAboutRectCenter(&centre, &topLeft, -state.rectRotation, 0);
      VKRotatePointAboutRectCenter(&centre, &bottomRight, -state.rectRotation, 0);
      bounds = {topLeft.y, topLeft.x, bottomRight.y, bottomRight.x};
    }
    orderSides(&bounds);
    if (mapped.skew != 0) {
      // Half the height times the tangent of the skew: at height 20 and a skew of 45 degrees the
      // offset is 10, and each side moves out by 10.
      object.shearOffset =
          -((bounds.bottom - bounds.top) / 2) * std::tan(-state.rectSkew * kPi / 180.0);
      bounds.left -= object.shearOffset;
      bounds.right += object.shearOffset;
      orderSides(&bounds);
    }
  } else if (object.kind != kVKPDFObjectPath) {
    object.kind = kVKPDFObjectRectangle;
    object.flags |= kVKPDFCurrentRectangle;
  }
  // The rectangle an external image's proxy form draws is the image's
  // frame; upright, it is a rectangle whatever its kind.
  const bool externalImage = (object.xobject.flags & kVKPDFXObjectExternalFile) != 0;
  orderSides(&bounds);
  if (externalImage) bounds = VKPDFPlaceExternalImageFrame(page, bounds);
  // The corner path starts from the object's unmapped bounds, not from the local ones worked out
  // above, so those must not be stored in the object before this point.
  if (turned && !externalImage) {
    addTurnedRectangle(context, page);
    return;
  }
  if (!externalImage || turned) {
    // An upright rectangle added while a general path is being built stays part of that path and
    // does not turn the object into a rectangle.
    if (object.kind != kVKPDFObjectRectangle) object.kind = kVKPDFObjectPath;
  } else {
    object.kind = kVKPDFObjectRectangle;
  }
  object.flags |= kVKPDFCurrentRectangle;
  // Under an even-odd clip the rectangle is cut to the clip's bounds: left 0 to right 100 against
  // a clip from 50 to 200 leaves 50 to 100. If they do not meet, the object is reset and no path
  // is added.
  if (state.clipPaths != nullptr && (state.clipFlags & kVKPDFClipEvenOdd) != 0) {
    VKRect clipBounds;
    VKPDFPathListBoundsUnion(state.clipPaths, &clipBounds);
    VKRect common;
    if (!VKRectIntersect(&bounds, &clipBounds, &common)) {
      VKPDFResetCurrentObject(&object);
      return;
    }
    bounds = common;
  }
  object.bounds = bounds;
  VKPDFAddRectPath(context, page, &page->reading->paths, &bounds);
}

// Handles the /Rect name and the rectangle after it, adding it as re would. Any other token
// returns false with nothing changed, so the caller can try something else.
bool VKPDFHandleRectName(VKPDFContext *context, VKPDFPage *page) {
  if (!VKPDFTokenIs(context, "/Rect")) return false;
  VKPDFCurrentObject &object = current(page);
  // A finished rectangle still waiting, with no clip in force, goes out as its own object first;
  // otherwise the new rectangle would join its path list.
  if (object.kind == kVKPDFObjectRectangle && page->reading->paths != nullptr &&
      (object.flags & kVKPDFCurrentRectangle) != 0 && page->reading->graphicsState.clipFlags == 0) {
    emit(context, page);
  }
  VKRect bounds = object.bounds;
  VKPDFReadRectangle(context, &bounds);
  object.bounds = bounds;
  VKPDFAddRectangle(context, page);
  // Clears the operands so that the next operator starts with none left from here.
  VKPDFClearOperands(context);
  return true;
}
