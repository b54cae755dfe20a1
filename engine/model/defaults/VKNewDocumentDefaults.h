#pragma once

// The values of a new document: standard swatch and ink ids, the IDML
// document attributes and every preference block, the standard page sizes
// and the transparency of page items.

#include <cstdint>

struct VKDocumentDataRec;

// Index of a page size that matches no standard size.
constexpr int32_t kVKCustomPageSize = 14;

// Gives the record the values of a new document, overwriting what it held,
// except a page size whose width and height are both set and a set
// uiColorBase. Runs at the start of every read.
void VKInitDocumentDefaults(VKDocumentDataRec *rec);

// The index of the standard page size of width x height (cut to three
// decimals first), snapping both to the size's exact values on a match;
// kVKCustomPageSize, leaving both as they are, otherwise.
int32_t VKMatchStandardPageSize(double *width, double *height);

// The Self of the document's n-th page (1-based), counting the pages of the
// spreads in storage order; n itself when there is no such page.
int32_t VKPageIDForNumber(const VKDocumentDataRec *rec, int32_t n);

// Copies the default transparency over the page items' transparency. Each
// copy holds its own reference to the gradient stops.
void VKCopyDefaultTransparencySettings(VKDocumentDataRec *rec);
