#include "engine/pdf/content/objects/VKPDFImageInversion.h"

#include "engine/pdf/content/objects/VKPDFXObject.h"

namespace {

// A /Decode array that maps the first component from its highest value down.
bool decodeInverted(const VKPDFXObject *xobject) {
  return xobject->decodeCount >= 2 && xobject->decode[0] > xobject->decode[1];
}

// The filters whose output is the opposite of the image's samples: CCITT
// data with /BlackIs1 (the decoder always gives 0 for black) and JBIG2 data
// (its adapter gives 1 for black).
bool filtersInvert(const VKPDFXObject *xobject) {
  const VKPDFDecodeParameters &parameters = xobject->streamParameters;
  bool invert = false;
  for (uint8_t kind : parameters.filterKinds) {
    if (kind == kVKPDFFilterNone) break;
    if ((kind == kVKPDFFilterCCITTFax && parameters.blackIs1) || kind == kVKPDFFilterJBIG2) {
      invert = !invert;
    }
  }
  return invert;
}

// A one-component image of a Separation or DeviceN space, whose samples
// are tints (1 full ink) where gray levels have 0 for black.
bool samplesAreTints(const VKPDFXObject *xobject) {
  if (xobject->imageKind != kVKPDFImageGray) return false;
  const VKPDFColorSpace &space = xobject->colorSpace;
  return space.family == kVKPDFFamilySeparation || space.family == kVKPDFFamilyDeviceN;
}

}  // namespace

VKPDFXObject *VKPDFResolveImageInversion(VKPDFXObject *xobject) {
  const bool invert =
      (decodeInverted(xobject) != filtersInvert(xobject)) != samplesAreTints(xobject);
  VKPDFXObjectSetFlag(xobject, kVKPDFXObjectInverted, invert);
  return xobject;
}
