#include "engine/pdf/content/interpreter/VKPDFImageXObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/interpreter/VKPDFXObjectOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkStreamObject.h"

namespace {

constexpr double kTransformTolerance = 6.25e-5;
// An image colour model of samples with an alpha channel.
constexpr int32_t kImageKindWithAlpha = 1018;

// Puts the sides in order; the placement point follows the side that moved.
void orderSides(VKRect *rect, VKPoint *origin) {
  if (rect->right < rect->left) {
    std::swap(rect->left, rect->right);
    origin->x = rect->left;
  }
  if (rect->bottom < rect->top) {
    std::swap(rect->top, rect->bottom);
    origin->y = rect->top;
  }
}

bool isIllustratorDocument(const VKPDFContext *context) {
  const VKString *name = context->pieceInformation.applicationName.get();
  return name != nullptr && name->isEqualToCString("Illustrator");
}

// An image whose mask is in its data and that is too small to matter is
// drawn as its mask.
void useMaskInData(VKPDFXObject *xobject) {
  const VKPDFXObject *mask = VKPDFXObjectSoftMask(xobject);
  if (mask == nullptr || VKPDFXObjectSoftMaskInData(xobject) < 2 ||
      (xobject->opi.flags & kVKPDFOPIHasOPI) != 0)
    return;
  const int32_t kind = xobject->imageKind;
  if (!(xobject->width <= 2 || xobject->height <= 2 || kind == kVKPDFImageBitmap ||
        kind == kImageKindWithAlpha))
    return;
  VKPDFXObject replacement = *mask;
  const bool keepMaskMark =
      (replacement.flags & kVKPDFXObjectIsMask) != 0 && kind == kImageKindWithAlpha;
  VKPDFXObjectSetFlag(&replacement, kVKPDFXObjectIsMask, keepMaskMark);
  *xobject = replacement;
}

bool softMaskOn(const VKPDFGraphicsState &state) {
  const VKPDFExtGState &parameters = state.parameters;
  auto on = [](int32_t value) { return value != kVKPDFUnsetInteger && value != 0; };
  return on(parameters.softMask) || on(parameters.softMaskGroup);
}

// The size of the box of a soft mask's group form.
void readSoftMaskGroupSize(VKPDFContext *context, VKPDFSoftMaskState *mask) {
  if (mask->group.number <= 0) return;
  VKPDFObjectRef ref = mask->group;
  VKRect box = {0, 0, 0, 0};
  VKPDFWalkStreamObject(
      context, &ref,
      [&box](VKPDFContext *walking) {
        if (!VKPDFTokenIs(walking, "/BBox")) return false;
        VKPDFReadRectangle(walking, &box);
        return true;
      },
      [](VKPDFContext *) {});
  mask->width = std::fabs(box.right - box.left);
  mask->height = std::fabs(box.bottom - box.top);
}

// An image drawn under the graphics state's soft mask is marked so and
// keeps the mask's kind, group form and size.
//
// The package cannot hold a soft mask: IDML's transparency settings give an
// object its opacity, blend mode and feathers, not a mask made of another
// drawing's luminosity or alpha. What the model keeps is this record's mark
// and state, and the page object's soft-mask flags and group reference
// (VKPDFEmitPageObject, for objects of every kind); the picture takes the
// opacity and blend mode, and its frame the area the mask's clip paths
// cover (the placed rectangle below), so the image shows where the mask
// lets it through, at full strength.
void takeSoftMask(VKPDFContext *context, const VKPDFGraphicsState &state, VKPDFXObject *xobject) {
  if (!softMaskOn(state)) return;
  VKPDFXObjectSetFlag(xobject, kVKPDFXObjectSoftMasked, true);
  const VKPDFExtGState &parameters = state.parameters;
  VKPDFSoftMaskState &mask = xobject->softMaskState;
  mask = VKPDFSoftMaskState();
  mask.subtype = parameters.softMaskSubtype;
  if (parameters.softMaskGroup != kVKPDFUnsetInteger && parameters.softMaskGroup != 0) {
    mask.group = parameters.softMaskGroupRef;
    mask.group.stream = nullptr;
  }
  readSoftMaskGroupSize(context, &mask);
}

// The current object's bounds when the page has a path list or a clip.
void takePathBounds(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFImagePlacement &placement = object.placement;
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  const bool softMask = softMaskOn(state);
  if (page->reading->paths != nullptr) {
    VKPDFUpdatePathListBounds(page->reading->paths);
    VKPDFPathListBoundsUnion(page->reading->paths, &object.bounds);
    // Under a soft mask the image is placed in what its paths cover.
    if (softMask) placement.frame = object.bounds;
  } else if (state.clipPaths != nullptr) {
    VKRect clipBounds;
    VKPDFPathListBoundsUnion(state.clipPaths, &clipBounds);
    VKRect common;
    if (!VKRectIntersect(&placement.secondFrame, &clipBounds, &common))
      object.bounds = VKRectIsEmpty(&clipBounds) ? placement.secondFrame : clipBounds;
  } else if (VKRectIsDegenerate(&object.bounds, kVKRectDegenerateEitherSide) ||
             (!softMask && isIllustratorDocument(context))) {
    object.bounds = placement.frame;
  }
}

// With OPI and the image's file written, the resolution is the OPI's (the
// high-resolution image's), worked out from the placed size where the OPI
// gives none, and the scales compare the placed size with that image's.
void setOPIResolution(VKPDFXObject *xobject, VKPDFImagePlacement *placement,
                      const VKTransformedRect &mapped) {
  VKPDFOPIInfo &opi = xobject->opi;
  if (opi.resolution[0] == 0 && mapped.scaleX != 0)
    opi.resolution[0] = xobject->width / mapped.scaleX * 72;
  if (opi.resolution[1] == 0 && mapped.scaleY != 0)
    opi.resolution[1] = xobject->height / mapped.scaleY * 72;
  const double resolution = std::fmax(opi.resolution[0], opi.resolution[1]);
  placement->xResolution = resolution;
  placement->yResolution = resolution;
  const double placedWidth = opi.resolution[0] != 0 ? xobject->width / opi.resolution[0] * 72 : 0;
  const double placedHeight = opi.resolution[1] != 0 ? xobject->height / opi.resolution[1] * 72 : 0;
  placement->scaleX = VKPDFSnapImageScale(placedWidth != 0 ? mapped.scaleX / placedWidth : 0);
  placement->scaleY = VKPDFSnapImageScale(placedHeight != 0 ? mapped.scaleY / placedHeight : 0);
}

// The OPI /Color of an image is the ink it is painted in: it becomes the
// image's named colour, which the separation set-up of its samples and the
// registering of its colours read.
void takeOPIInk(VKPDFXObject *xobject) {
  const VKPDFOPIInfo &opi = xobject->opi;
  VKPDFColorEntry &ink = xobject->spotColor;
  if ((opi.flags & (kVKPDFOPIHasOPI | kVKPDFOPIKnownColor)) !=
          (kVKPDFOPIHasOPI | kVKPDFOPIKnownColor) ||
      ink.model != 0)
    return;
  VKPDFColorEntryReset(&ink, kVKPDFModelCMYK);
  std::copy(std::begin(opi.color), std::end(opi.color), std::begin(ink.cmyk));
  VKPDFColorEntryRGBFromCMYK(&ink);
  ink.name = opi.colorName;
  ink.tint = opi.tint;
}

}  // namespace

void VKPDFPlaceOPIInPageSpace(VKPDFPage *page, VKPDFXObject *xobject) {
  VKPDFOPIInfo &opi = xobject->opi;
  if ((opi.flags & kVKPDFOPIHasOPI) == 0 || opi.positionInPageSpace != 0) return;
  opi.positionInPageSpace = 1;
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  for (VKPoint &corner : opi.position) {
    VKMatrixApplyToPoint(&state.formMatrix, &corner);
    VKMatrixApplyToPoint(&state.pageMatrix, &corner);
  }
}

void VKPDFInheritFormOPI(const VKPDFXObject *form, VKPDFXObject *xobject) {
  if (form == nullptr || (form->opi.flags & kVKPDFOPIHasOPI) == 0) return;
  const VKPDFOPIInfo &outer = form->opi;
  VKPDFOPIInfo &opi = xobject->opi;
  opi.flags |= kVKPDFOPIHasOPI;
  std::copy(std::begin(outer.position), std::end(outer.position), std::begin(opi.position));
  opi.positionInPageSpace = outer.positionInPageSpace;
  opi.cropRect = outer.cropRect;
  opi.flags = (opi.flags & ~kVKPDFOPICropFixed) | (outer.flags & kVKPDFOPICropFixed);
  for (int32_t side = 0; side < 2; ++side) {
    if (opi.size[side] == 0) opi.size[side] = outer.size[side];
    if (opi.resolution[side] == 0) opi.resolution[side] = outer.resolution[side];
  }
  opi.cropFixed = (outer.flags & kVKPDFOPICropFixed) != 0 ? outer.cropFixed : outer.cropRect;
  if (opi.colorModel == 0) opi.colorModel = outer.colorModel;
  // The quality, colour, colour type, grey map, overprint and opaque fields,
  // each where this record's is clear.
  constexpr uint32_t kQuality = 3u << kVKPDFOPIQualityShift;
  constexpr uint32_t kColorType = 3u << kVKPDFOPIColorTypeShift;
  constexpr uint32_t kGrayMap = 3u << kVKPDFOPIGrayMapShift;
  for (uint32_t field :
       {kQuality, kVKPDFOPIKnownColor, kColorType, kGrayMap, kVKPDFOPIOverprint, kVKPDFOPIOpaque}) {
    if ((opi.flags & field) == 0) opi.flags |= outer.flags & field;
  }
  if (opi.color[0] == 0 && opi.color[1] == 0 && opi.color[2] == 0 && opi.color[3] == 0)
    std::copy(std::begin(outer.color), std::end(outer.color), std::begin(opi.color));
  if (opi.colorName.count == 0) opi.colorName = outer.colorName;
  if (opi.tint == 0) opi.tint = outer.tint;
}

VKTransformedRect VKPDFMapImageFrame(VKPDFPage *page) {
  VKPDFImagePlacement &placement = page->reading->currentObject.placement;
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  // Corners, rotation, skew and flips of the unit square under the CTM. A
  // mirror is one flip about the turned frame: a CTM that only flips the
  // image upside down is an upright frame with a vertical flip, not a frame
  // turned half round. A mirror whose first column is upright keeps its
  // flip as a vertical one.
  const VKRect unit = {0, 0, 1, 1};
  VKTransformedRect mapped;
  VKTransformRectCorners(&unit, &state.ctm, kTransformTolerance, &mapped, true);
  const VKMatrix &ctm = state.ctm;
  if (ctm.a * ctm.d - ctm.b * ctm.c < 0 && mapped.horizontalFlip == 0 && mapped.verticalFlip == 0)
    mapped.verticalFlip = 1;
  placement.rotation = VKPDFSnapAngle(mapped.rotation, kTransformTolerance);
  placement.skew = VKPDFSnapAngle(mapped.skew, kTransformTolerance);
  placement.flipBits = (mapped.horizontalFlip != 0 ? kVKPDFImageFlipHorizontal : 0) |
                       (mapped.verticalFlip != 0 ? kVKPDFImageFlipVertical : 0);

  // The unit square on the page; a soft-masked image whose mask has a size
  // keeps bounds it already has.
  VKPDFCurrentObject &object = page->reading->currentObject;
  const VKPDFXObject &xobject = object.xobject;
  VKRect rect = unit;
  if ((xobject.flags & kVKPDFXObjectSoftMasked) != 0 && xobject.softMaskState.width != 0 &&
      xobject.softMaskState.height != 0 &&
      !VKRectIsDegenerate(&object.bounds, kVKRectDegenerateEitherSide)) {
    rect = object.bounds;
  } else {
    VKMatrixApplyToRect(&state.ctm, &rect, true);
    VKMatrixApplyToRect(&state.pageMatrix, &rect, true);
  }
  placement.secondFrame = rect;
  VKPoint origin = {rect.left, rect.top};
  if (placement.rotation != 0) {
    VKPoint corners[4] = {mapped.topLeft, mapped.topRight, mapped.bottomLeft, mapped.bottomRight};
    VKRect box = {0, 0, 0, 0};
    for (int32_t index = 0; index < 4; ++index) {
      VKMatrixApplyToPoint(&state.pageMatrix, &corners[index]);
      if (index == 0 || corners[index].y < box.top) box.top = corners[index].y;
      if (index == 0 || corners[index].x < box.left) box.left = corners[index].x;
      if (index == 0 || corners[index].y > box.bottom) box.bottom = corners[index].y;
      if (index == 0 || corners[index].x > box.right) box.right = corners[index].x;
    }
    // The corners of (0, 1) and (1, 0), turned back upright about the box.
    // The origin is the corner of the first sample, (0, 1), wherever the
    // flips put it; the frame's sides are ordered without moving it.
    VKPoint first = corners[2];
    VKPoint second = corners[1];
    origin = first;
    VKRotatePointAboutRectCenter(&box, &first, -placement.rotation, 0);
    VKRotatePointAboutRectCenter(&box, &second, -placement.rotation, 0);
    rect = {std::fmin(first.y, second.y), std::fmin(first.x, second.x),
            std::fmax(first.y, second.y), std::fmax(first.x, second.x)};
  }
  VKPDFSetImageFrame(&placement, rect, origin);
  return mapped;
}

void VKPDFSetImageFrame(VKPDFImagePlacement *placement, VKRect rect, VKPoint origin) {
  orderSides(&rect, &origin);
  placement->shearOffset = 0;
  if (placement->skew != 0) {
    double shift = (rect.bottom - rect.top) / 2 * std::tan(VKDegreesToRadians(-placement->skew));
    if (placement->rotation != 0) {
      shift = -shift;
    } else {
      placement->shearOffset = shift;
      origin.x -= shift;
    }
    rect.left -= shift;
    rect.right += shift;
    orderSides(&rect, &origin);
  }
  placement->frame = rect;
  placement->origin = origin;
}

void VKPDFSetImageResolution(const VKPDFXObject &xobject, VKPDFImagePlacement *placement,
                             const VKTransformedRect &mapped) {
  double xResolution = 72;
  double yResolution = 72;
  if (mapped.scaleX != 0) xResolution = std::round(xobject.width / mapped.scaleX * 72);
  if (mapped.scaleY != 0) yResolution = std::round(xobject.height / mapped.scaleY * 72);
  const double resolution = std::fmax(xResolution, yResolution);
  placement->xResolution = resolution;
  placement->yResolution = resolution;
  const double placedWidth = placement->frame.right - placement->frame.left;
  const double placedHeight = placement->frame.bottom - placement->frame.top;
  placement->scaleX =
      xobject.width > 0 ? VKPDFSnapImageScale(placedWidth / xobject.width * resolution / 72) : 1;
  placement->scaleY =
      xobject.height > 0 ? VKPDFSnapImageScale(placedHeight / xobject.height * resolution / 72) : 1;
}

void VKPDFAddFlipOffsets(VKPDFImagePlacement *placement) {
  // A turned image's origin is already the corner of its first sample.
  if (placement->rotation != 0) return;
  const VKRect &frame = placement->frame;
  if ((placement->flipBits & kVKPDFImageFlipHorizontal) != 0)
    placement->offsetX += frame.right - frame.left;
  if ((placement->flipBits & kVKPDFImageFlipVertical) != 0)
    placement->offsetY += frame.bottom - frame.top;
}

void VKPDFEmitImageObject(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFGraphicsState &state = page->reading->graphicsState;
  // A clip that holds the whole image is left out of its record. An image
  // with a current path list takes those paths as its shape and never the
  // clip (VKPDFEmitPageObject), so there is nothing to leave out then.
  VKArray *clip = state.clipPaths;
  bool detachClip = false;
  if (clip != nullptr && page->reading->paths == nullptr && VKPDFPathListKind(clip) != 1) {
    VKRect clipBounds;
    VKPDFPathListBoundsUnion(clip, &clipBounds);
    VKRect common;
    detachClip = VKRectIntersect(&clipBounds, &object.bounds, &common) &&
                 VKRectEqual(&common, &object.bounds);
  }
  if (detachClip) state.clipPaths = nullptr;
  VKPDFEmitPageObject(context, page);
  if (detachClip) state.clipPaths = clip;
}

void VKPDFPlaceImageXObject(VKPDFContext *context, VKPDFPage *page) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFXObject &xobject = object.xobject;
  VKPDFImagePlacement &placement = object.placement;
  object.kind = kVKPDFObjectImage;
  useMaskInData(&xobject);
  takeOPIInk(&xobject);
  const VKPDFXObject *form = context->content->interpreter.currentForm;
  if ((xobject.flags & kVKPDFXObjectGroup) == 0 && form != nullptr &&
      (form->flags & kVKPDFXObjectGroup) != 0) {
    VKPDFXObjectSetFlag(&xobject, kVKPDFXObjectGroup, true);
  }
  takeSoftMask(context, page->reading->graphicsState, &xobject);

  const VKTransformedRect mapped = VKPDFMapImageFrame(page);
  // A turned or slanted image's record holds its upright frame, which the
  // picture frame turns and slants about its centre back into place.
  if (VKRectIsDegenerate(&object.bounds, kVKRectDegenerateEitherSide))
    object.bounds =
        placement.rotation != 0 || placement.skew != 0 ? placement.frame : placement.secondFrame;
  if (VKRectIsDegenerate(&object.bounds, kVKRectDegenerateEitherSide))
    object.bounds = placement.frame;
  takePathBounds(context, page);
  const bool hasOPI = (xobject.opi.flags & kVKPDFOPIHasOPI) != 0;
  // An OPI image stands in for its high-resolution image: its own bounds are
  // its clipping shape.
  if (hasOPI && page->reading->paths == nullptr)
    VKPDFAddRectPath(context, page, &page->reading->paths, &object.bounds);

  if (hasOPI && (xobject.flags & kVKPDFXObjectLinked) != 0) {
    setOPIResolution(&xobject, &placement, mapped);
  } else {
    VKPDFSetImageResolution(xobject, &placement, mapped);
    if (hasOPI) {
      for (int32_t side = 0; side < 2; ++side) {
        if (xobject.opi.resolution[side] == 0)
          xobject.opi.resolution[side] = side == 0 ? placement.xResolution : placement.yResolution;
      }
    }
  }
  placement.offsetX =
      VKSnapNearZero(placement.origin.x - object.bounds.left - placement.shearOffset);
  placement.offsetY = VKSnapNearZero(placement.origin.y - object.bounds.top);
  VKPDFAddFlipOffsets(&placement);
  if (hasOPI) {
    const VKPDFOPIInfo &opi = xobject.opi;
    VKRectRotateBounds(&opi.position[kVKPDFOPIUpperLeft], &opi.position[kVKPDFOPILowerRight],
                       placement.rotation, &xobject.opi.bounds);
  }

  VKPDFEmitImageObject(context, page);
  context->content->interpreter.currentForm = nullptr;
  VKPDFXObjectClear(&object.xobject);
  VKPDFResetCurrentObject(&object);
}

void VKPDFReleaseImageCopy(VKPDFXObject *image) {
  if (image == nullptr) return;
  VKReleaseAndNull(&image->inlineSamples);
  VKReleaseAndNull(&image->decodedSamples);
  VKReleaseAndNull(&image->jpxSamples);
  VKReleaseAndNull(&image->jbig2Samples);
  if ((image->flags & kVKPDFXObjectOwnsColorSpace) != 0) {
    VKPDFColorSpaceFree(&image->colorSpace);
    VKPDFXObjectSetFlag(image, kVKPDFXObjectOwnsColorSpace, false);
  }
  // Image data that extraction made and no picture took.
  VKReleaseAndNull(&image->output.data);
}

int32_t VKPDFEmitImageFields(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  VKPDFXObject &image = object.xobject;
  const bool external = (image.flags & kVKPDFXObjectExternalFile) != 0;
  if (!(external || (record->kind == kVKPDFObjectImage && image.width != 0 && image.height != 0)))
    return 0;
  record->placement = object.placement;
  if (VKRectIsEmpty(&record->bounds)) record->bounds = object.placement.frame;
  // The record is copied whole, padding included, so its block needs no
  // clearing first.
  static_assert(std::is_trivially_copyable_v<VKPDFXObject>);
  auto *holder = new VKData(sizeof(VKPDFXObject), 1, 0, 1, false);
  if (holder->bytes() == nullptr) {
    holder->release();
    VKReleaseAndNull(&page->reading->paths);
    context->pageErrorCode = kVKStatusMemoryFull;
    record->kind = kVKPDFObjectEmpty;
    return -1;
  }
  auto *copy = reinterpret_cast<VKPDFXObject *>(holder->bytes());
  std::memcpy(static_cast<void *>(copy), &image, sizeof image);
  VKPDFSetStencilShade(context, page, copy);
  record->imageHolder = holder;
  record->image = copy;
  ++page->imageCount;
  const VKPDFExtGState &parameters = page->reading->graphicsState.parameters;
  copy->flatness = parameters.flatness != kVKPDFUnsetReal ? parameters.flatness : 0;
  if (copy->imageName == nullptr) VKPDFXObjectSetImageName(context, copy, &copy->linkedFile.path);
  // The copy's output type is left to the image extraction, which writes the
  // image's file and so knows its type: one taken from the image's name (an
  // Illustrator source's "photo.jpg") would call the extracted TIFF a JPEG.
  // Its output size and resolution are completed when the image is
  // converted, from the image and this placement where the extraction left
  // them unset.
  copy->opacity =
      parameters.accumulatedOpacity != kVKPDFUnsetReal ? parameters.accumulatedOpacity : 1.0;
  copy->blendMode =
      parameters.inheritedBlendMode != kVKPDFUnsetInteger ? parameters.inheritedBlendMode : 0;
  if (copy->opacity == 1.0 && record->paint.fillAlpha != 1.0)
    copy->opacity = record->paint.fillAlpha;
  if (copy->blendMode == 0 && record->blendMode != 0) copy->blendMode = record->blendMode;
  // The samples belong to the record's copy from now on. An inline image
  // strokes nothing: its width is 0 and its stroke flag stays clear, so that
  // its frame takes no cap, join or miter limit of a stroke it never had.
  if (image.inlineSamples != nullptr) record->lineWidth = 0;
  image.inlineSamples = nullptr;
  image.decodedSamples = nullptr;
  image.jpxSamples = nullptr;
  image.jbig2Samples = nullptr;
  return 1;
}

double VKPDFSnapImageScale(double scale) {
  return scale == 0 || (scale >= 0.985 && scale < 1.015) ? 1 : scale;
}
