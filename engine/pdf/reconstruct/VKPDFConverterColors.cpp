// Colours of images and gradients for the converters.
//
// A stencil mask filled with a listed colour keeps that colour entry as it
// is (a spot colour stays a spot, an RGB or Lab colour keeps its space)
// rather than a CMYK entry rebuilt from its components, which would turn
// every masked ink into a new process colour. The colour stays on the image
// record, which all drawings of the same image share, so a later drawing
// whose fill names no listed colour is painted in the colour given before.

#include "engine/pdf/reconstruct/VKPDFConverterColors.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFPaint.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFSwatches.h"

namespace {

void appendStop(VKData *stops, const VKPDFPaint &paint, double location, double midpoint) {
  auto *stop = static_cast<VKPDFGradientStop *>(stops->appendElements(1, true));
  if (stop == nullptr) return;
  stop->colorIndex = paint.fillColorId;
  stop->colorId = paint.fillColorSecondId;
  stop->tint = paint.fillTint;
  stop->opacity = paint.fillAlpha;
  stop->location = location;
  stop->midpoint = midpoint;
}

// Adds a named ink to the document colours and makes its swatch.
void registerInk(VKPDFContext *context, const VKPDFColorEntry &ink) {
  if (ink.name.count == 0 || VKPDFColorEntryNameIs(&ink, "None")) return;
  VKPDFColorEntry entry = ink;
  VKPDFAddDocumentColor(context, &entry);
  VKPDFMakeSwatch(context, &entry);
}

// A stencil mask filled with a listed colour other than the default is
// painted in that colour at the fill tint.
void paintStencilMask(VKPDFContext *context, const VKPDFPaint &paint, VKPDFXObject *image) {
  if ((paint.flags & kVKPDFPaintFillSet) == 0 || paint.fillColorId < 0) return;
  const VKPDFColorEntry *fill = VKPDFColorListEntry(context, paint.fillColorId);
  if (fill == nullptr) return;
  VKPDFColorEntry ink = *fill;
  VKPDFMakeSwatch(context, &ink);
  if (ink.swatchId <= 0 || ink.swatchId == context->reconstruction->defaultColorId) return;
  const double tint = VKNormalizeTint(paint.fillTint);
  ink.tint = tint == 0 ? 1 : tint;
  image->spotColor = ink;
  image->flags |= kVKPDFXObjectSpotPainted;
}

}  // namespace

void VKPDFRegisterImageColors(VKPDFContext *context, VKPDFPageObject *object) {
  VKPDFXObject *image = object != nullptr ? object->image : nullptr;
  if (context == nullptr || image == nullptr) return;
  const VKPDFColorSpace &space = image->colorSpace;
  // A Separation image's one ink is its space's own colour, not a colourant
  // record.
  if ((space.color.flags & kVKPDFColorSpotColorant) != 0) registerInk(context, space.color);
  // The named colour of an OPI image is its /Color, taken when the image is
  // placed. Flag bit 0 cannot gate it: that bit is set only later, when an
  // Illustrator record of the image is matched (VKPDFMatchPieceInfoImage).
  if ((image->opi.flags & kVKPDFOPIKnownColor) != 0) registerInk(context, image->spotColor);
  // A stencil keeps its fill's colour entry itself (see the file head) in
  // place of remembered CMYK components: no CMYK entry is rebuilt, the
  // picture's colour mode comes from the output format chosen for the mask
  // (so no remembered components are tested, no VKPDFCMYK16IsSet),
  // kVKPDFXObjectSpotPainted is the flag that marks the painted colour, and
  // the fill tint applies to every stencil mask, as a stencil is always
  // drawn in its fill.
  // A stencil painted with a shading carries the shading's colours itself.
  if ((image->flags & kVKPDFXObjectImageMask) != 0 && !image->output.stencilShade.set)
    paintStencilMask(context, object->paint, image);
  for (int64_t index = 0; index < VKPDFColorSpaceColorantRecords(&space); ++index) {
    if (const VKPDFColorSpace *colorant = VKPDFColorSpaceColorant(&space, index))
      registerInk(context, colorant->color);
  }
}

int32_t VKPDFColorIdAt(VKPDFContext *context, int32_t colorIndex) {
  if (context == nullptr) return 0;
  // The list belongs to the context; its reader hands out read-only entries.
  auto *entry = const_cast<VKPDFColorEntry *>(VKPDFColorListEntry(context, colorIndex));
  if (entry == nullptr) return context->reconstruction->defaultColorId;
  VKPDFMakeSwatch(context, entry);
  return entry->swatchId;
}

void VKPDFMakeTwoStopGradient(VKPDFContext *, VKPDFPaint *paint, const VKPDFPaint *second) {
  if (paint == nullptr || second == nullptr) return;
  const bool thereAndBack = paint->blendKind == kThereAndBackKind;
  VKPDFReleaseGradientList(&paint->gradientList);
  paint->flags &= static_cast<uint16_t>(~kVKPDFPaintGradientList);
  VKData *list = VKPDFNewGradientList(paint->blendKind, thereAndBack ? 3 : 2);
  if (list == nullptr) return;
  VKPDFGradient *gradient = VKPDFGradientOf(list);
  appendStop(gradient->stops, *paint, 0, thereAndBack ? 0.25 : 0.5);
  appendStop(gradient->stops, *second, thereAndBack ? 0.5 : 1.0, thereAndBack ? 0.75 : 0.5);
  if (thereAndBack) appendStop(gradient->stops, *paint, 1.0, 0.5);
  gradient->stopCount = static_cast<int32_t>(gradient->stops->count());
  paint->gradientList = list;
  paint->flags |= kVKPDFPaintGradientList;
}
