#include "engine/pdf/content/colour/VKPDFColorSpace.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"

void VKPDFColorSpaceReset(VKPDFColorSpace *space) {
  const uint16_t fromICC = space->color.flags & kVKPDFColorFromICC;
  // Only the colour's ICC mark survives, as it does when the colour itself
  // starts again (VKPDFColorEntryInitBlack); the colour and the lookup block
  // get their start values and everything else, the ICC fields too, is
  // zeroed rather than left: records are copied by value and reset as
  // scratch copies, and a list pointer or family kept from a cached record
  // would outlive the reset.
  memset(static_cast<void *>(space), 0, sizeof *space);
  space->header.objectRef = VKPDFObjectRef();
  VKPDFColorEntryReset(&space->color, 0);
  space->color.flags = fromICC;
  for (uint16_t &ink : space->color.cmyk) ink = 65535;
  VKPDFColorLookupReset(&space->function);
}

int64_t VKPDFColorSpaceColorantRecords(const VKPDFColorSpace *space) {
  return space->colorants == nullptr ? 0 : space->colorants->count();
}

VKPDFColorSpace *VKPDFColorSpaceColorant(const VKPDFColorSpace *space, int64_t index) {
  if (index < 0 || index >= VKPDFColorSpaceColorantRecords(space)) return nullptr;
  return reinterpret_cast<VKPDFColorSpace *>(space->colorants->bytes()) + index;
}

bool VKPDFColorSpaceIsMultiInk(const VKPDFColorSpace *space) {
  return VKPDFColorSpaceColorantRecords(space) > 0;
}

void VKPDFColorSpaceFree(VKPDFColorSpace *space) {
  for (int64_t index = 0; index < VKPDFColorSpaceColorantRecords(space); ++index) {
    VKPDFColorSpaceFree(VKPDFColorSpaceColorant(space, index));
  }
  VKReleaseAndNull(&space->colorants);
  VKPDFFunctionFree(&space->function);
  VKReleaseAndNull(&space->iccProfile);
}
