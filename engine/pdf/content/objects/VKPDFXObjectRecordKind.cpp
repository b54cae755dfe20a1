// The record kind of /XObject resources: each XObject is read once into a
// VKPDFXObject record; Do copies it into the page's current object.

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/colour/VKPDFFunction.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"

namespace {

void read(VKPDFContext *context, void *record) {
  auto *xobject = static_cast<VKPDFXObject *>(record);
  VKPDFObjectRef ref = xobject->header.objectRef;
  VKPDFReadXObject(context, &ref, xobject);
}

// The lookup slot that holds an entry's grey level: black ink for CMYK and
// for grey bases (whose lookups are stored as black ink), else the first.
int32_t graySlot(const VKPDFColorSpace &space) {
  const int32_t model = space.color.model;
  return model == kVKPDFModelCMYK || model == kVKPDFModelGray ? 3 : 0;
}

// A 2 by 2 image with a soft mask and a two-colour palette is drawn as its
// mask painted in the palette's two colours: the record becomes the mask's,
// keeps the two grey levels and is marked as such.
void finish(VKPDFContext *context, void *record) {
  auto *xobject = static_cast<VKPDFXObject *>(record);
  const VKPDFColorSpace &space = xobject->colorSpace;
  const VKData *lookup = space.function.samples;
  const VKPDFXObject *mask = VKPDFXObjectSoftMask(xobject);
  if (VKPDFXObjectSubtype(xobject) != kVKPDFXObjectSubtypeImage || xobject->width != 2 ||
      xobject->height != 2 || mask == nullptr || lookup == nullptr || space.function.size != 1 ||
      lookup->count() < 2) {
    return;
  }
  const auto *entries = reinterpret_cast<const VKPDFSample *>(lookup->bytes());
  const int32_t slot = graySlot(space);
  const uint16_t grays[2] = {entries[0].slots[slot], entries[1].slots[slot]};
  const VKPDFResourceRecordHeader header = xobject->header;
  VKPDFObjectRef maskRef = mask->header.objectRef;
  maskRef.stream = nullptr;
  VKPDFXObjectRelease(xobject);
  xobject->header = header;
  xobject->header.resources = nullptr;
  xobject->header.objectRef = maskRef;
  VKPDFObjectRef ref = maskRef;
  VKPDFReadXObject(context, &ref, xobject);
  xobject->header.objectRef = maskRef;
  VKPDFXObjectSetFlag(xobject, kVKPDFXObjectPaletteMask, true);
  xobject->paletteGrays[0] = grays[0];
  xobject->paletteGrays[1] = grays[1];
}

void release(void *record) { VKPDFXObjectRelease(static_cast<VKPDFXObject *>(record)); }

}  // namespace

const VKPDFResourceRecordKind *VKPDFXObjectRecordKind() {
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFXObject), false, nullptr, read, finish, nullptr, nullptr, release};
  return &kind;
}
