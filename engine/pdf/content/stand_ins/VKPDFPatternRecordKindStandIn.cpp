// STAND-IN until the pattern lands: VKPDFPatternRecordKind
// caches entry-only records (the
// VKPDFResourceRecordHeader alone). The code that owns the category replaces
// this file with its record kind.

#include "engine/pdf/content/objects/VKPDFResourceCache.h"

const VKPDFResourceRecordKind *VKPDFPatternRecordKind() {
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
