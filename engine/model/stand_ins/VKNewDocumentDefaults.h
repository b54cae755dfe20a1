#pragma once

// Stand-ins for the values of a new document and its default styles and
// swatches. They do nothing yet; the model's defaults replace this file with
// the real operations under the same names.

#include <cstdint>

struct VKDocumentDataRec;

void VKInitDocumentDefaults(VKDocumentDataRec *rec);
void VKCreateDefaultStylesAndSwatches(VKDocumentDataRec *rec, int32_t skipNativeSources);
