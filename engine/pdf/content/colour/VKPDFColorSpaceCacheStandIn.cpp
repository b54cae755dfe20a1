// Stand-in until the resource cache holds colour-space records: no colour
// space is cached yet.

#include "engine/pdf/content/colour/VKPDFColorSpaceCache.h"

int64_t VKPDFCachedColorSpaceCount(VKPDFContext *) { return 0; }

const VKPDFColorSpace *VKPDFCachedColorSpace(VKPDFContext *, int64_t) { return nullptr; }
