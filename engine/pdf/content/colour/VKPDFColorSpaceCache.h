#pragma once

// The colour spaces the resource loader has cached for the document, in
// cache order, for finding the colour a colourant name already stands for.

#include <cstdint>

struct VKPDFContext;
struct VKPDFColorSpace;

int64_t VKPDFCachedColorSpaceCount(VKPDFContext *context);
// The cached record at index, or null.
const VKPDFColorSpace *VKPDFCachedColorSpace(VKPDFContext *context, int64_t index);
