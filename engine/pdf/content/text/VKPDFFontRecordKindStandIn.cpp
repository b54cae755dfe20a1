// STAND-IN until the font dictionary lands: VKPDFFontRecordKind
// caches entry-only records (the
// VKPDFResourceRecordHeader alone). The code that owns the category replaces
// this file with its record kind.

#include "engine/pdf/content/objects/VKPDFResourceCache.h"

const VKPDFResourceRecordKind *VKPDFFontRecordKind() {
  static const VKPDFResourceRecordKind kind = {sizeof(VKPDFResourceRecordHeader),
                                               true,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};
  return &kind;
}
