// The record kind of /Properties resources: each property list is read once
// into a VKPDFProperties record that BDC copies.

#include "engine/pdf/content/objects/VKPDFPropertyList.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"

namespace {

void read(VKPDFContext *context, void *record) {
  auto *properties = static_cast<VKPDFProperties *>(record);
  VKPDFObjectRef ref = properties->header.objectRef;
  VKPDFReadProperties(context, &ref, properties);
}

void release(void *record) { VKPDFPropertiesRelease(static_cast<VKPDFProperties *>(record)); }

}  // namespace

const VKPDFResourceRecordKind *VKPDFPropertiesRecordKind() {
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFProperties), false, nullptr, read, nullptr, nullptr, nullptr, release};
  return &kind;
}
