#pragma once

// Everything a new document has whether or not its source names it: the
// standard swatches, the languages, the stock colours, the default text and
// graphic attributes and the built-in style groups.

#include <cstdint>

struct VKDocumentDataRec;

// Runs once per document (documentFlags bit 17). With skipNativeSources not
// 0, InDesign, IDML and QuarkXPress documents get nothing, and the once-bit
// is set all the same.
void VKCreateDefaultStylesAndSwatches(VKDocumentDataRec *rec, int32_t skipNativeSources);
