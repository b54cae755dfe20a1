// BI: an inline image is read (its data up to EI included) and emitted as
// an image record placed like an image XObject: the frame is the unit
// square under the CTM, the picture has the image's resolution on the page.
// Inline images take the object numbers -1, -2 ... in reading order. An
// image mask is emitted like an image mask XObject, which page
// reconstruction paints in the fill colour; dropped, what it paints would
// be missing from the page.

#include <climits>
#include <cstdint>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFImageXObject.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFInlineImage.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

// The bounds of the image record: the current path's, or as for an image
// XObject the upright frame of a turned or slanted image and the box of the
// unit square on the page otherwise; a clip the frame lies wholly outside
// gives its own bounds.
void setBounds(VKPDFPage *page) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFImagePlacement &placement = object.placement;
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  object.bounds =
      placement.rotation != 0 || placement.skew != 0 ? placement.frame : placement.secondFrame;
  if (page->reading->paths != nullptr) {
    VKPDFUpdatePathListBounds(page->reading->paths);
    VKPDFPathListBoundsUnion(page->reading->paths, &object.bounds);
    if ((state.paintFlags & (kVKPDFStatePatternFillCell | kVKPDFStatePatternStrokeCell)) != 0)
      placement.frame = object.bounds;
  } else if (state.clipPaths != nullptr) {
    VKRect clipBounds;
    VKPDFPathListBoundsUnion(state.clipPaths, &clipBounds);
    VKRect common;
    if (!VKRectIsEmpty(&clipBounds) && !VKRectIntersect(&placement.frame, &clipBounds, &common))
      object.bounds = clipBounds;
  }
}

// Frame, rotation, skew and flips from the CTM; the graphics state keeps
// them as the last rectangle's.
void placeInlineImage(VKPDFPage *page) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFImagePlacement &placement = object.placement;
  VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKPDFXObject &image = object.xobject;
  placement = VKPDFImagePlacement();
  const VKTransformedRect mapped = VKPDFMapImageFrame(page);
  state.rectRotation = placement.rotation;
  state.rectSkew = placement.skew;
  state.paintFlags &= static_cast<uint16_t>(~(kVKPDFStateRectFlipH | kVKPDFStateRectFlipV));
  if ((placement.flipBits & kVKPDFImageFlipHorizontal) != 0)
    state.paintFlags |= kVKPDFStateRectFlipH;
  if ((placement.flipBits & kVKPDFImageFlipVertical) != 0) state.paintFlags |= kVKPDFStateRectFlipV;
  setBounds(page);

  // The offsets are those of the image's origin, as for an image XObject,
  // so that a turned or slanted inline image lands where the page draws it.
  VKPDFSetImageResolution(image, &placement, mapped);
  placement.offsetX =
      VKSnapNearZero(placement.origin.x - object.bounds.left - placement.shearOffset);
  placement.offsetY = VKSnapNearZero(placement.origin.y - object.bounds.top);
  VKPDFAddFlipOffsets(&placement);
}

int32_t nextInlineImageNumber(VKPDFContext *context) {
  int32_t &counter = context->content->interpreter.inlineImageCounter;
  if (counter > INT32_MIN) --counter;
  return counter;
}

void inlineImage(VKPDFContext *context, VKPDFPage *page, int32_t) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFXObject &image = object.xobject;
  VKPDFClearOperands(context);
  VKPDFClearLastName(context);
  if (context->content->glyphAnalysis.analysisPass != 0) {
    // The glyph analysis draws nothing: the image is passed over.
    VKPDFSkipInlineImage(context);
    VKPDFClearOperands(context);
    return;
  }
  page->loopFlags |= kVKPDFMarkInlineImage;
  VKPDFReadInlineImage(context, page);
  page->loopFlags &= static_cast<uint8_t>(~kVKPDFMarkInlineImage);

  // The emitted record takes the samples and an owned colour space; what
  // no record took is freed here.
  bool emitted = false;
  if (image.inlineSamples != nullptr) {
    object.kind = kVKPDFObjectImage;
    placeInlineImage(page);
    image.header.objectRef.number = nextInlineImageNumber(context);
    page->reading->graphicsState.paintFlags |= kVKPDFStateFillSet;
    VKPDFEmitImageObject(context, page);
    emitted = image.inlineSamples == nullptr;
  }
  if (!emitted) VKPDFReleaseImageCopy(&image);
  VKPDFXObjectClear(&image);
  VKPDFResetCurrentObject(&object);
  VKPDFClearOperands(context);
}

constexpr VKPDFOperator kOperators[] = {{"BI", 0, inlineImage}};

}  // namespace

VKPDFOperatorFamily VKPDFInlineImageOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}
