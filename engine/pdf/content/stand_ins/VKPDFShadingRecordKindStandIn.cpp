// STAND-IN until the shading lands: VKPDFShadingRecordKind
// caches entry-only records (the
// VKPDFResourceRecordHeader alone). The code that owns the category replaces
// this file with its record kind.

#include "engine/pdf/content/objects/VKPDFResourceCache.h"

const VKPDFResourceRecordKind *VKPDFShadingRecordKind() {
  static const VKPDFResourceRecordKind kind = {sizeof(VKPDFResourceRecordHeader),
                                               false,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};
  return &kind;
}
