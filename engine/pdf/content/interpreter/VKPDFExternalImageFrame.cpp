/*
 * Works out where an external image sits when a proxy form's content draws a rectangle in its
 * place. VKPDFRecordFormBox first stores the form's box in page space;
 * VKPDFPlaceExternalImageFrame later reads those corners from the current object's image, together
 * with the rectangle and the graphics state. From them it fills in the frame, sample size,
 * resolution and scale.
 */
#include "engine/pdf/content/interpreter/VKPDFExternalImageFrame.h"

#include <cmath>
#include <limits>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFImageXObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFPage.h"

namespace {

// The CTM has to come first, as the page matrix expects points that are already in the page's user
// space.
VKPoint toPage(const VKPDFGraphicsState &state, double x, double y) {
  VKPoint point = {x, y};
  VKMatrixApplyToPoint(&state.ctm, &point);
  VKMatrixApplyToPoint(&state.pageMatrix, &point);
  return point;
}

// Whole samples of a box side; sides too large for a sample count give 0.
int32_t samplesOf(double side) {
  // NaN would pass both comparisons, and converting it or an oversized value to int32_t is
  // undefined, so these are caught before the cast. The fraction is dropped: 200.5 gives 200.
  if (!std::isfinite(side) || side < 0 || side > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(side);
}

}  // namespace

// The form's own matrix must already be in the CTM, as it is when runForm calls this.
void VKPDFRecordFormBox(const VKPDFPage *page, VKPDFXObject *form) {
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  const VKRect &box = form->bbox;
  // The corners are kept beside the box because a box with upright sides loses the rotation, which
  // the placing step has to undo.
  form->transformedCorners[0] = toPage(state, box.left, box.top);
  form->transformedCorners[1] = toPage(state, box.right, box.bottom);
  VKRect mapped = box;
  VKMatrixApplyToRect(&state.ctm, &mapped, true);
  VKMatrixApplyToRect(&state.pageMatrix, &mapped, true);
  form->transformedBox = mapped;
}

VKRect VKPDFPlaceExternalImageFrame(VKPDFPage *page, const VKRect &rectangle) {
  VKPDFCurrentObject &object = page->reading->currentObject;
  const VKPDFGraphicsState &state = page->reading->graphicsState;
  VKPDFImagePlacement &placement = object.placement;
  VKPDFXObject &image = object.xobject;
  object.flags |= kVKPDFCurrentRectangle;
  placement.rotation = state.rectRotation;
  placement.skew = state.rectSkew;
  // The picture is flipped as the rectangle is, like an image drawn by Do.
  placement.flipBits = ((state.paintFlags & kVKPDFStateRectFlipH) != 0 ? 1u : 0u) |
                       ((state.paintFlags & kVKPDFStateRectFlipV) != 0 ? 2u : 0u);
  VKRect frame = rectangle;
  // Under rotation the frame comes from the form's corners, turned back about the centre of the
  // drawn rectangle, and not from the rectangle's own sides.
  if (placement.rotation != 0) {
    VKPoint first = image.transformedCorners[0];
    VKPoint second = image.transformedCorners[1];
    VKRotatePointAboutRectCenter(&rectangle, &first, -placement.rotation, 0);
    VKRotatePointAboutRectCenter(&rectangle, &second, -placement.rotation, 0);
    frame = {first.y, first.x, second.y, second.x};
  }
  VKPDFSetImageFrame(&placement, frame, {rectangle.left, rectangle.top});
  // The frame is read back so that the scales, the second frame and the returned bounds all use
  // the stored one.
  frame = placement.frame;
  placement.secondFrame = frame;

  // The form's box turned upright gives the image's size in samples.
  VKRect box;
  VKRectRotateBounds(&image.transformedCorners[0], &image.transformedCorners[1], placement.rotation,
                     &box);
  const double boxWidth = box.right - box.left;
  const double boxHeight = box.bottom - box.top;
  image.width = samplesOf(boxWidth);
  image.height = samplesOf(boxHeight);
  // A resolution already present is kept. Otherwise a box 200.5 wide has 200 samples and gets 200
  // / 200.5 * 72, about 71.8.
  if (image.imageResolution[0] == 0 && boxWidth > 0)
    image.imageResolution[0] = image.width / boxWidth * 72;
  if (image.imageResolution[1] == 0 && boxHeight > 0)
    image.imageResolution[1] = image.height / boxHeight * 72;
  placement.xResolution = image.imageResolution[0];
  placement.yResolution = image.imageResolution[1];
  // Size in points at that resolution: 200 samples at 144 give 100, so a frame 200 wide has scale
  // 2 before snapping. A box under one sample wide leaves 0 here, and the scale falls back to 1
  // instead of dividing by zero.
  const double placedWidth =
      image.imageResolution[0] > 0 ? image.width / image.imageResolution[0] * 72 : 0;
  const double placedHeight =
      image.imageResolution[1] > 0 ? image.height / image.imageResolution[1] * 72 : 0;
  placement.scaleX =
      VKPDFSnapImageScale(placedWidth > 0 ? (frame.right - frame.left) / placedWidth : 1);
  placement.scaleY =
      VKPDFSnapImageScale(placedHeight > 0 ? (frame.bottom - frame.top) / placedHeight : 1);
  // The frame is the object's bounds, so the picture starts at its corner.
  placement.offsetX = 0;
  placement.offsetY = 0;
  return frame;
}
