// STAND-IN until the graphics-state parameter lands:
// /ExtGState resources are cached as unset VKPDFExtGState records holding
// only their entry. The reader replaces this file with its record kind (adding
// its reader).

#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"

namespace {

void prepare(VKPDFContext *, void *record) {
  VKPDFExtGStateInit(static_cast<VKPDFExtGState *>(record));
}

}  // namespace

const VKPDFResourceRecordKind *VKPDFExtGStateRecordKind() {
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFExtGState), false, prepare, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kind;
}
