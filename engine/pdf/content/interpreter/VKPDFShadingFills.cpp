// Shading fills and pattern cells. sh and the pattern colours of scn and
// SCN bring a shading into the graphics state; the objects painted with it
// take a reference to its gradient. A tiling pattern's cell is interpreted
// in place of the fill that paints with the pattern, once in every place
// the pattern's lattice puts it over the filled area, clipped to the area
// and to the cell's box. A page-layout document has no repeating-pattern
// swatch, and a solid or gradient stand-in loses the cell's drawing, so the
// cells themselves are the area's content: in the package, the cells'
// items held by frames of the area's shape. A fill of another shape than
// one upright rectangle, one needing too many cells, and a stroke run the
// cell once, where its own content puts it.

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/colour/VKPDFShading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

namespace {

constexpr double kAngleTolerance = 6.25e-5;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// From a pattern's space to the page's: the pattern matrix, then the CTM
// the content being read started with (the page's, or a form's).
VKMatrix patternSpace(const VKPDFGraphicsState &state, const VKPDFPattern &pattern) {
  VKMatrix out;
  VKMatrixConcat(&state.patternBase, &pattern.matrix, &out);
  return out;
}

// The direction of an axial shading's axis, (x1, y1) - (x0, y0) mapped into
// page space, in degrees counter-clockwise; false for other shadings and
// for an axis of no length.
bool axisAngle(const VKPDFGraphicsState &state, double *angle) {
  const VKPDFShading &shading = state.shading;
  const VKPDFFunction &function = shading.colorSpace.function;
  if (VKPDFShadingType(&shading) != 2 || function.coordsCount < 2) return false;
  const VKMatrix matrix =
      state.shadingSource == kVKPDFShadingFromSh ? state.ctm : patternSpace(state, state.pattern);
  const double dx = function.coords[1][0] - function.coords[0][0];
  const double dy = function.coords[1][1] - function.coords[0][1];
  const double x = matrix.a * dx + matrix.c * dy;
  const double y = matrix.b * dx + matrix.d * dy;
  if (!std::isfinite(x) || !std::isfinite(y) || (x == 0 && y == 0)) return false;
  *angle = VKPDFSnapAngle(std::atan2(y, x) * kDegreesPerRadian, kAngleTolerance);
  return true;
}

// The RGB of a gradient stop's colour at its tint, 16-bit.
void stopRGB(const VKPDFContext *context, const VKPDFGradientStop &stop, double rgb[3]) {
  uint16_t values[3] = {0, 0, 0};
  if (const VKPDFColorEntry *entry = VKPDFColorListEntry(context, stop.colorIndex)) {
    std::copy(entry->rgb, entry->rgb + 3, values);
    VKTintRGB16(values, stop.tint);
  }
  for (int32_t index = 0; index < 3; ++index) rgb[index] = values[index];
}

// The gradient's colour at t (0 ... 1), 8-bit: between the two stops
// around t, the blend reaching half way at the first stop's midpoint.
void gradientColor(const VKPDFContext *context, const VKPDFGradientStop *stops, int64_t count,
                   double t, uint8_t out[3]) {
  int64_t next = 0;
  while (next < count && stops[next].location < t) ++next;
  const VKPDFGradientStop &after = stops[std::min(next, count - 1)];
  const VKPDFGradientStop &before = stops[std::max<int64_t>(next - 1, 0)];
  double from[3];
  double to[3];
  stopRGB(context, before, from);
  stopRGB(context, after, to);
  double blend = 0;
  const double span = after.location - before.location;
  if (span > 0) {
    const double s = std::clamp((t - before.location) / span, 0.0, 1.0);
    const double middle = std::clamp((before.midpoint - before.location) / span, 0.01, 0.99);
    blend = s <= middle ? 0.5 * s / middle : 0.5 + 0.5 * (s - middle) / (1 - middle);
  }
  for (int32_t index = 0; index < 3; ++index) {
    const double value = from[index] + (to[index] - from[index]) * blend;
    out[index] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 65535.0) / 257));
  }
}

int64_t stateDepth(const VKPDFPage *page) {
  return page->reading->stateStack != nullptr ? page->reading->stateStack->count() : 0;
}

// The cells of a tiling pattern that meet a filled area, by column and row
// of the pattern's lattice (cell (c, r) is the pattern's cell moved by c
// times its x step and r times its y step).
struct CellGrid {
  VKRect area{};  // in page space, sides ordered
  double xStep = 0;
  double yStep = 0;
  int64_t firstColumn = 0;
  int64_t lastColumn = -1;
  int64_t firstRow = 0;
  int64_t lastRow = -1;
  int64_t count() const {
    if (lastColumn < firstColumn || lastRow < firstRow) return 0;
    return (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
  }
};

// A fill repeats its pattern's cell over the filled area, as far as the
// page's objects can hold it: at most this many cells per fill and per
// page. A fill that would need more draws the cell once.
constexpr int64_t kMostCellsPerFill = 2500;
constexpr int64_t kMostCellsPerPage = 20000;
// Lattice indices beyond this are taken for a broken pattern matrix.
constexpr double kMostCellIndex = 1.0e7;
// Cells that only touch the area along an edge are not drawn.
constexpr double kCellOverlap = 1.0e-3;

VKRect orderedRect(const VKRect &rect) {
  return {std::min(rect.top, rect.bottom), std::min(rect.left, rect.right),
          std::max(rect.top, rect.bottom), std::max(rect.left, rect.right)};
}

// A rectangle read from a PDF array, in the sides re gives: top is the
// larger y.
VKRect userRect(const VKRect &box) {
  return {std::max(box.top, box.bottom), std::min(box.left, box.right),
          std::min(box.top, box.bottom), std::max(box.left, box.right)};
}

// The bounds of rect (sides ordered) mapped through matrix, or false when a
// corner is not finite.
bool mappedBounds(const VKMatrix &matrix, const VKRect &rect, VKRect *out) {
  const VKRect sides = orderedRect(rect);
  VKRect bounds = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (VKPoint corner : {VKPoint{sides.left, sides.top}, VKPoint{sides.right, sides.top},
                         VKPoint{sides.left, sides.bottom}, VKPoint{sides.right, sides.bottom}}) {
    VKMatrixApplyToPoint(&matrix, &corner);
    if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) return false;
    bounds = {std::min(bounds.top, corner.y), std::min(bounds.left, corner.x),
              std::max(bounds.bottom, corner.y), std::max(bounds.right, corner.x)};
  }
  *out = bounds;
  return true;
}

bool overlaps(const VKRect &a, const VKRect &b, double margin) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) > -margin &&
         std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > -margin;
}

// From the pattern's cell space to page space (y growing downwards).
VKMatrix cellToPage(const VKPDFPage *page, const VKMatrix &space) {
  VKMatrix out;
  VKMatrixConcat(&page->reading->graphicsState.pageMatrix, &space, &out);
  return out;
}

// The lattice cells that meet the filled area: the current path when it is
// one upright rectangle, within the clip's bounds. False when the fill is
// not such a rectangle, the pattern has no usable step or box, or the
// cells would be too many (the caller then draws the cell once).
bool cellGrid(const VKPDFPage *page, const VKPDFPattern &pattern, const VKMatrix &space,
              int64_t cellsSoFar, CellGrid *grid) {
  const double xStep = std::abs(pattern.xStep);
  const double yStep = std::abs(pattern.yStep);
  const VKRect box = orderedRect(pattern.bbox);
  if (!std::isfinite(xStep) || !std::isfinite(yStep) || xStep <= 0 || yStep <= 0 ||
      !std::isfinite(box.left) || !std::isfinite(box.right) || !std::isfinite(box.top) ||
      !std::isfinite(box.bottom) || box.right <= box.left || box.bottom <= box.top)
    return false;
  VKRect area;
  if (!VKPDFPathListUprightRectangle(page->reading->paths, &area)) return false;
  area = orderedRect(area);
  if (VKArray *clip = page->reading->graphicsState.clipPaths) {
    VKRect clipBounds;
    if (!VKPDFPathListUprightRectangle(clip, &clipBounds)) {
      VKPDFUpdatePathListBounds(clip);
      VKPDFPathListBoundsUnion(clip, &clipBounds);
    }
    clipBounds = orderedRect(clipBounds);
    area = {std::max(area.top, clipBounds.top), std::max(area.left, clipBounds.left),
            std::min(area.bottom, clipBounds.bottom), std::min(area.right, clipBounds.right)};
  }
  grid->area = area;
  grid->xStep = xStep;
  grid->yStep = yStep;
  // A fill wholly clipped away paints nothing.
  if (area.right <= area.left || area.bottom <= area.top) return true;
  // The area's corners in cell space, and the columns and rows whose cells
  // reach them.
  const VKMatrix toPage = cellToPage(page, space);
  double u0 = HUGE_VAL, u1 = -HUGE_VAL, v0 = HUGE_VAL, v1 = -HUGE_VAL;
  for (VKPoint corner : {VKPoint{area.left, area.top}, VKPoint{area.right, area.top},
                         VKPoint{area.left, area.bottom}, VKPoint{area.right, area.bottom}}) {
    if (!VKMatrixApplyInverseToPoint(&toPage, &corner)) return false;
    u0 = std::min(u0, corner.x);
    u1 = std::max(u1, corner.x);
    v0 = std::min(v0, corner.y);
    v1 = std::max(v1, corner.y);
  }
  const double columns[2] = {std::ceil((u0 - box.right) / xStep),
                             std::floor((u1 - box.left) / xStep)};
  const double rows[2] = {std::ceil((v0 - box.bottom) / yStep), std::floor((v1 - box.top) / yStep)};
  for (const double index : {columns[0], columns[1], rows[0], rows[1]}) {
    if (!std::isfinite(index) || std::abs(index) > kMostCellIndex) return false;
  }
  grid->firstColumn = static_cast<int64_t>(columns[0]);
  grid->lastColumn = static_cast<int64_t>(columns[1]);
  grid->firstRow = static_cast<int64_t>(rows[0]);
  grid->lastRow = static_cast<int64_t>(rows[1]);
  const double count = (columns[1] - columns[0] + 1) * (rows[1] - rows[0] + 1);
  return count <= kMostCellsPerFill && cellsSoFar + grid->count() <= kMostCellsPerPage;
}

// True when the cell's box, placed by cellSpace, overlaps the area.
bool cellMeetsArea(const VKPDFPage *page, const VKRect &box, const VKMatrix &cellSpace,
                   const VKRect &area) {
  VKRect bounds;
  return mappedBounds(cellToPage(page, cellSpace), box, &bounds) &&
         overlaps(bounds, area, -kCellOverlap);
}

// Interprets the pattern's cell with the CTM cellSpace, clipped to box (in
// cell space) when one is given, between a save and a restore of the
// graphics state. keep keeps the cell's decoded content for the next cell.
void interpretCell(VKPDFContext *context, VKPDFPage *page, const VKPDFPattern &pattern,
                   const VKMatrix &cellSpace, const VKRect *box, bool keep) {
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  stream.parameters = pattern.streamParameters;
  stream.decryptionNumber = pattern.decryptionNumber;
  stream.decryptionGeneration = pattern.decryptionGeneration;
  stream.reuseKept = keep;
  stream.keepDecoded = keep;
  if (VKPDFOpenStream(context, &stream, pattern.streamLength, pattern.streamOffset, 1) != 0) return;
  VKPDFInterpreterState &interpreter = context->content->interpreter;
  const int64_t depth = stateDepth(page);
  const int64_t floor = interpreter.stateFloor;
  VKPDFSaveGraphicsState(context, page);
  interpreter.stateFloor = stateDepth(page);
  VKPDFGraphicsState &state = page->reading->graphicsState;
  state.ctm = cellSpace;
  state.patternBase = cellSpace;
  if (box != nullptr) VKPDFClipToRectangle(context, page, *box);
  VKPDFResources *outerResources = page->reading->formResources;
  const bool pushed = pattern.header.resources == nullptr ||
                      VKPDFPushResources(&page->reading->resourceStack, pattern.header.resources);
  if (pushed) {
    page->reading->formResources = pattern.header.resources;
    VKPDFInterpretContent(context, page, 1);
    VKReleaseAndNull(&page->reading->currentObject.characters);
    if (pattern.header.resources != nullptr) VKPDFPopResources(page->reading->resourceStack);
    page->reading->formResources = outerResources;
  }
  VKPDFCloseStream(context, &stream);
  interpreter.stateFloor = depth;
  while (stateDepth(page) > depth) VKPDFRestoreGraphicsState(context, page, 1);
  interpreter.stateFloor = floor;
}

// Drawings from first on that lie wholly outside the area are taken out
// (kind 0): the area clips them away.
void dropOutside(VKPDFPage *page, int64_t first, const VKRect &area) {
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = first; index < VKPDFPageObjectCount(page->objects); ++index) {
    VKPDFPageObject &record = records[index];
    const int32_t kind = record.kind;
    if (kind != kVKPDFObjectPath && kind != kVKPDFObjectRectangle && kind != kVKPDFObjectImage)
      continue;
    // A stroke reaches half its width past its path.
    const double reach = (record.paint.flags & kVKPDFPaintStroke) != 0 ? record.lineWidth / 2 : 0;
    if (!overlaps(orderedRect(record.bounds), area, reach - kCellOverlap))
      record.kind = kVKPDFObjectEmpty;
  }
}

}  // namespace

void VKPDFSetStencilShade(VKPDFContext *context, VKPDFPage *page, VKPDFXObject *image) {
  if (context == nullptr || page == nullptr || image == nullptr) return;
  VKPDFStencilShade &shade = image->output.stencilShade;
  shade = VKPDFStencilShade();
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  if ((image->flags & kVKPDFXObjectImageMask) == 0 ||
      (state.paintFlags & kVKPDFStateShading) == 0 ||
      state.shadingSource == kVKPDFShadingFromStrokePattern)
    return;
  const VKPDFShading &shading = state.shading;
  const VKPDFFunction &function = shading.colorSpace.function;
  const int32_t type = VKPDFShadingType(&shading);
  int64_t count = 0;
  const VKPDFGradientStop *stops = VKPDFGradientStops(VKPDFGradientOf(shading.gradient), &count);
  // Axial /Coords are x0 y0 x1 y1, radial ones x0 y0 r0 x1 y1 r1.
  if ((type != 2 || function.coordsCount < 2) && (type != 3 || function.coordsCount < 3)) return;
  if (stops == nullptr || count < 1) return;
  const double *coords = &function.coords[0][0];
  // Three corners of the image's unit square: each mapped to the page by
  // the CTM, then back into the shading's space.
  const VKMatrix space =
      state.shadingSource == kVKPDFShadingFromSh ? state.ctm : patternSpace(state, state.pattern);
  VKPoint points[3] = {{0, 0}, {1, 0}, {0, 1}};
  for (VKPoint &point : points) {
    VKMatrixApplyToPoint(&state.ctm, &point);
    if (!VKMatrixApplyInverseToPoint(&space, &point) || !std::isfinite(point.x) ||
        !std::isfinite(point.y))
      return;
  }
  if (type == 2) {
    const double dx = coords[2] - coords[0];
    const double dy = coords[3] - coords[1];
    const double length = dx * dx + dy * dy;
    if (!std::isfinite(length) || length <= 0) return;
    double t[3];
    for (int32_t index = 0; index < 3; ++index)
      t[index] = ((points[index].x - coords[0]) * dx + (points[index].y - coords[1]) * dy) / length;
    shade.t0 = t[0];
    shade.tu = t[1] - t[0];
    shade.tv = t[2] - t[0];
  } else {
    // Two equal circles, or a negative radius, make no shading.
    const double spread = std::abs(coords[3] - coords[0]) + std::abs(coords[4] - coords[1]) +
                          std::abs(coords[5] - coords[2]);
    if (!std::isfinite(spread) || spread <= 0 || coords[2] < 0 || coords[5] < 0) return;
    shade.radial = true;
    std::copy(coords, coords + 3, shade.circles[0]);
    std::copy(coords + 3, coords + 6, shade.circles[1]);
    shade.origin[0] = points[0].x;
    shade.origin[1] = points[0].y;
    shade.uAxis[0] = points[1].x - points[0].x;
    shade.uAxis[1] = points[1].y - points[0].y;
    shade.vAxis[0] = points[2].x - points[0].x;
    shade.vAxis[1] = points[2].y - points[0].y;
  }
  // A radial gradient whose two end colours were swapped runs its stops
  // from the shading's second circle, against the shading's t.
  const bool fromOuter = shade.radial && (shading.shadingFlags & kVKPDFShadingReversed) != 0;
  for (int32_t step = 0; step < kVKPDFStencilShadeSteps; ++step) {
    const double t = step / double(kVKPDFStencilShadeSteps - 1);
    gradientColor(context, stops, count, fromOuter ? 1 - t : t, shade.ramp[step]);
  }
  shade.set = true;
}

bool VKPDFShadingMiddleColor(VKPDFContext *context, VKPDFPage *page, VKPDFColorEntry *color) {
  if (context == nullptr || page == nullptr || color == nullptr) return false;
  const VKPDFShading &shading = page->reading->graphicsState.shading;
  int64_t count = 0;
  const VKPDFGradientStop *stops = VKPDFGradientStops(VKPDFGradientOf(shading.gradient), &count);
  if (stops == nullptr || count < 1) return false;
  uint8_t rgb[3];
  gradientColor(context, stops, count, 0.5, rgb);
  VKPDFColorEntryReset(color, kVKPDFModelRGB);
  for (int32_t index = 0; index < 3; ++index)
    color->rgb[index] = static_cast<uint16_t>(rgb[index] * 257);
  VKPDFColorEntryCMYKFromRGB(color);
  VKPDFAddDocumentColor(context, color);
  return color->listIndex >= 0;
}

int32_t VKPDFSelectShading(VKPDFContext *context, VKPDFPage *page) {
  char name[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, name);
  VKPDFGraphicsState &state = page->reading->graphicsState;
  VKPDFPaintChanged(page->reading);
  if (name[0] == 0 || VKPDFFindShadingResource(context, page->reading->resourceStack, name,
                                               &state.shading) == nullptr)
    return 0;
  state.shadingSource = kVKPDFShadingFromSh;
  state.colour.fillColor = state.shading.colorSpace.color;
  VKPDFAddDocumentColor(context, &state.colour.fillColor);
  return 1;
}

int32_t VKPDFSelectPattern(VKPDFContext *context, VKPDFPage *page, const char *name, bool fill) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  VKPDFPaintChanged(page->reading);
  VKPDFColorSpace &space = fill ? state.colour.fillSpace : state.colour.strokeSpace;
  VKPDFColorEntry &color = fill ? state.colour.fillColor : state.colour.strokeColor;
  const bool found = name != nullptr && name[0] != 0 &&
                     VKPDFFindPatternResource(context, page->reading->resourceStack, name,
                                              &state.pattern) != nullptr;
  if (!found && (color.flags & kVKPDFColorPattern) == 0) return 0;
  space.color.flags |= kVKPDFColorPattern;
  color.flags |= kVKPDFColorPattern;
  VKPDFPattern &pattern = state.pattern;
  pattern.colorSpace.color.flags |= kVKPDFColorPattern;
  pattern.shading.colorSpace.color.flags |= kVKPDFColorPattern;
  // A shading pattern paints with its shading; a tiling pattern's cell runs
  // when something is painted with it.
  if (pattern.streamOffset == 0) {
    state.shading = pattern.shading;
    state.shadingSource = fill ? kVKPDFShadingFromFillPattern : kVKPDFShadingFromStrokePattern;
    state.paintFlags |= kVKPDFStateShading;
    color = state.shading.colorSpace.color;
    VKPDFAddDocumentColor(context, &color);
  }
  return 1;
}

void VKPDFAttachShading(VKPDFContext *, VKPDFPage *page, VKPDFPageObject *record) {
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  VKPDFPaint &paint = record->paint;
  paint.flags |= kVKPDFPaintShading;
  VKData *gradient = state.shading.gradient;
  if (gradient != nullptr && paint.gradientList != gradient) {
    VKPDFReleaseGradientList(&paint.gradientList);
    gradient->retain();
    paint.gradientList = gradient;
    paint.flags |= kVKPDFPaintGradientList;
    if (const VKPDFGradient *values = VKPDFGradientOf(gradient)) paint.blendKind = values->kind;
  }
  // An axial gradient runs along its axis wherever the CTM turns it;
  // other gradients take the CTM's rotation and flips.
  double angle = state.ctmRotation;
  paint.flags &= static_cast<uint16_t>(~(kVKPDFPaintCTMFlipH | kVKPDFPaintCTMFlipV));
  if (!axisAngle(state, &angle)) {
    if ((state.paintFlags & kVKPDFStateCTMFlipH) != 0) paint.flags |= kVKPDFPaintCTMFlipH;
    if ((state.paintFlags & kVKPDFStateCTMFlipV) != 0) paint.flags |= kVKPDFPaintCTMFlipV;
  }
  paint.shadingAngle = angle;
  paint.blendAngle = angle;
}

int32_t VKPDFRunPatternCell(VKPDFContext *context, VKPDFPage *page, int32_t stroke) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKPDFColorEntry &color = stroke != 0 ? state.colour.strokeColor : state.colour.fillColor;
  if ((color.flags & kVKPDFColorPattern) == 0) return 0;
  // A cell that paints with a pattern, directly or through a form, starts
  // no further cell.
  if ((state.paintFlags & (kVKPDFStatePatternFillCell | kVKPDFStatePatternStrokeCell)) != 0)
    return 0;
  const VKPDFPattern pattern = state.pattern;
  if (pattern.streamOffset == 0 || pattern.streamLength <= 0) return 0;
  VKPDFInterpreterState &interpreter = context->content->interpreter;
  if (interpreter.formDepth >= kVKPDFMaxFormDepth) return 0;

  const uint16_t flag = stroke != 0 ? kVKPDFStatePatternStrokeCell : kVKPDFStatePatternFillCell;
  state.paintFlags |= flag;
  // The cells draw between a save and a restore of the graphics state.
  const int64_t savedDepth = stateDepth(page);
  const int64_t savedFloor = interpreter.stateFloor;
  VKPDFSaveGraphicsState(context, page);
  interpreter.stateFloor = stateDepth(page);
  if (VKPDFPatternPaintType(&pattern) == 2) {
    // An uncoloured cell fills and strokes in the colour given with the
    // pattern.
    VKPDFColourChanged(page->reading);
    VKPDFColourState &cellColour = page->reading->graphicsState.colour;
    VKPDFColorEntry paint = cellColour.fillColor;
    if (stroke != 0) paint = cellColour.strokeColor;
    paint.flags &= static_cast<uint16_t>(~kVKPDFColorPattern);
    VKPDFAddDocumentColor(context, &paint);
    cellColour.fillColor = paint;
    cellColour.strokeColor = paint;
    cellColour.fillSpace.color.flags &= static_cast<uint16_t>(~kVKPDFColorPattern);
    cellColour.strokeSpace.color.flags &= static_cast<uint16_t>(~kVKPDFColorPattern);
  }
  const VKMatrix space = patternSpace(page->reading->graphicsState, pattern);
  CellGrid grid;
  if (stroke == 0 && cellGrid(page, pattern, space, interpreter.patternCells, &grid)) {
    interpreter.patternCells += grid.count();
    const bool evenOdd = (page->reading->currentObject.flags & kVKPDFCurrentEvenOddFill) != 0;
    VKPDFClipToCurrentPath(context, page, evenOdd);
    const VKRect box = userRect(pattern.bbox);
    for (int64_t row = grid.firstRow; row <= grid.lastRow; ++row) {
      for (int64_t column = grid.firstColumn; column <= grid.lastColumn; ++column) {
        const VKMatrix step = {1, 0, 0, 1, column * grid.xStep, row * grid.yStep};
        VKMatrix cellSpace;
        VKMatrixConcat(&space, &step, &cellSpace);
        if (!cellMeetsArea(page, pattern.bbox, cellSpace, grid.area)) continue;
        const int64_t first = VKPDFPageObjectCount(page->objects);
        interpretCell(context, page, pattern, cellSpace, &box, grid.count() > 1);
        dropOutside(page, first, grid.area);
      }
    }
  } else {
    // The cell once, where its own content puts it; the first object it
    // paints also holds the painted path, which is still the current one.
    interpretCell(context, page, pattern, space, nullptr, false);
  }
  interpreter.stateFloor = savedDepth;
  while (stateDepth(page) > savedDepth) VKPDFRestoreGraphicsState(context, page, 1);
  interpreter.stateFloor = savedFloor;
  page->reading->graphicsState.paintFlags &= static_cast<uint16_t>(~flag);
  VKPDFClearOperands(context);
  // A path the cell left unpainted ends with the fill it stood for.
  VKReleaseAndNull(&page->reading->paths);
  VKPDFResetCurrentObject(&page->reading->currentObject);
  return 1;
}
