#pragma once

// Image page objects built in code for the tests of the image converter
// and the tile merge. Used by the tests only.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"

namespace ardix::testing {

// An image object drawn at bounds from an image of width x height samples
// (XObject object number objectNumber) placed at its natural size there.
inline VKPDFPageObject &addImage(ObjectList &list, VKRect bounds, int32_t width, int32_t height,
                                 int32_t objectNumber = 7, int32_t kind = kVKPDFImageRGB) {
  VKPDFPageObject &object = list.add(kVKPDFObjectImage, bounds);
  object.imageHolder = new VKData(sizeof(VKPDFXObject), 1, 0, 1, true);
  object.image = new (object.imageHolder->bytes()) VKPDFXObject();
  VKPDFXObject &image = *object.image;
  image.header.objectRef.number = objectNumber;
  image.width = width;
  image.height = height;
  image.imageKind = kind;
  image.opacity = 1;
  VKPDFImagePlacement &placement = object.placement;
  placement.frame = placement.secondFrame = bounds;
  placement.scaleX = placement.scaleY = 1;
  const double placedWidth = bounds.right - bounds.left;
  const double placedHeight = bounds.bottom - bounds.top;
  placement.xResolution = placedWidth > 0 ? width * 72 / placedWidth : 72;
  placement.yResolution = placedHeight > 0 ? height * 72 / placedHeight : 72;
  return object;
}

}  // namespace ardix::testing
