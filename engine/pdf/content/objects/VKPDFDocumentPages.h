#pragma once

// The document reading driver: page records from the page tree, the read
// range, the document's page size, bleed and slug from all pages, the steps
// before the pages, the page loop and the document warnings.

#include <cstdint>

struct VKPDFContext;

// The document warning that says how many pages were past the conversion
// limit.
constexpr int32_t kVKPDFWarningPagesNotConverted = 22;

// Builds the page records and clamps the read range (steps that need no
// model); answers the page count.
int32_t VKPDFBuildPageRecords(VKPDFContext *context);
// Normalises every page's boxes, sets its trim size and gives the document
// its page size, bleed and slug.
void VKPDFMeasurePages(VKPDFContext *context);
