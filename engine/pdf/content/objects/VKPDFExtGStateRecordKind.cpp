// The record kind of /ExtGState resources: each dictionary is read once
// into an unset VKPDFExtGState record that gs applies.

#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"

namespace {

void prepare(VKPDFContext *, void *record) {
  VKPDFExtGStateInit(static_cast<VKPDFExtGState *>(record));
}

void read(VKPDFContext *context, void *record) {
  auto *state = static_cast<VKPDFExtGState *>(record);
  VKPDFObjectRef ref = state->header.objectRef;
  VKPDFReadExtGState(context, &ref, state);
}

}  // namespace

const VKPDFResourceRecordKind *VKPDFExtGStateRecordKind() {
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFExtGState), false, prepare, read, nullptr, nullptr, nullptr, nullptr};
  return &kind;
}
