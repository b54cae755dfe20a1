// Shading fills and pattern cells. sh and the pattern colours of scn and
// SCN bring a shading into the graphics state; the objects painted with it
// take a reference to its gradient. A tiling pattern's cell is interpreted
// once, in place of the fill or stroke that paints with the pattern.

#include <cmath>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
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
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

namespace {

constexpr double kAngleTolerance = 6.25e-5;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// From a pattern's space to the page's: the pattern matrix, then the
// page's initial matrix.
VKMatrix patternSpace(const VKPDFContext *context, const VKPDFPattern &pattern) {
  VKMatrix out;
  VKMatrixConcat(&context->initialMatrix, &pattern.matrix, &out);
  return out;
}

// The direction of an axial shading's axis, (x1, y1) - (x0, y0) mapped into
// page space, in degrees counter-clockwise; false for other shadings and
// for an axis of no length.
bool axisAngle(const VKPDFContext *context, const VKPDFGraphicsState &state, double *angle) {
  const VKPDFShading &shading = state.shading;
  const VKPDFFunction &function = shading.colorSpace.function;
  if (VKPDFShadingType(&shading) != 2 || function.coordsCount < 2) return false;
  const VKMatrix matrix =
      state.shadingSource == kVKPDFShadingFromSh ? state.ctm : patternSpace(context, state.pattern);
  const double dx = function.coords[1][0] - function.coords[0][0];
  const double dy = function.coords[1][1] - function.coords[0][1];
  const double x = matrix.a * dx + matrix.c * dy;
  const double y = matrix.b * dx + matrix.d * dy;
  if (!std::isfinite(x) || !std::isfinite(y) || (x == 0 && y == 0)) return false;
  *angle = VKPDFSnapAngle(std::atan2(y, x) * kDegreesPerRadian, kAngleTolerance);
  return true;
}

}  // namespace

int32_t VKPDFSelectShading(VKPDFContext *context, VKPDFPage *page) {
  char name[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, name);
  VKPDFGraphicsState &state = page->reading->graphicsState;
  if (name[0] == 0 || VKPDFCopyResource(context, page->reading->resourceStack,
                                        kVKPDFResourceShading, name, &state.shading) == nullptr)
    return 0;
  state.shadingSource = kVKPDFShadingFromSh;
  state.colour.fillColor = state.shading.colorSpace.color;
  VKPDFAddDocumentColor(context, &state.colour.fillColor);
  return 1;
}

int32_t VKPDFSelectPattern(VKPDFContext *context, VKPDFPage *page, const char *name, bool fill) {
  VKPDFGraphicsState &state = page->reading->graphicsState;
  VKPDFColorSpace &space = fill ? state.colour.fillSpace : state.colour.strokeSpace;
  VKPDFColorEntry &color = fill ? state.colour.fillColor : state.colour.strokeColor;
  const bool found = name != nullptr && name[0] != 0 &&
                     VKPDFCopyResource(context, page->reading->resourceStack, kVKPDFResourcePattern,
                                       name, &state.pattern) != nullptr;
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

void VKPDFAttachShading(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record) {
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
  if (!axisAngle(context, state, &angle)) {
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

  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  stream.parameters = pattern.streamParameters;
  stream.decryptionNumber = pattern.decryptionNumber;
  stream.decryptionGeneration = pattern.decryptionGeneration;
  if (VKPDFOpenStream(context, &stream, pattern.streamLength, pattern.streamOffset, 1) != 0) return 0;
  const uint16_t flag = stroke != 0 ? kVKPDFStatePatternStrokeCell : kVKPDFStatePatternFillCell;
  state.paintFlags |= flag;

  // The cell draws in its pattern's space, between a save and a restore of
  // the graphics state.
  const int64_t savedDepth =
      page->reading->stateStack != nullptr ? page->reading->stateStack->count() : 0;
  const int64_t savedFloor = interpreter.stateFloor;
  VKPDFSaveGraphicsState(context, page);
  interpreter.stateFloor =
      page->reading->stateStack != nullptr ? page->reading->stateStack->count() : 0;
  page->reading->graphicsState.ctm = patternSpace(context, pattern);
  if (VKPDFPatternPaintType(&pattern) == 2) {
    // An uncoloured cell fills and strokes in the colour given with the
    // pattern.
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
  interpreter.stateFloor = savedDepth;
  while (page->reading->stateStack != nullptr && page->reading->stateStack->count() > savedDepth)
    VKPDFRestoreGraphicsState(context, page, 1);
  interpreter.stateFloor = savedFloor;
  page->reading->graphicsState.paintFlags &= static_cast<uint16_t>(~flag);
  VKPDFClearOperands(context);
  // A path the cell left unpainted ends with the fill it stood for.
  VKReleaseAndNull(&page->reading->paths);
  VKPDFResetCurrentObject(&page->reading->currentObject);
  return 1;
}
