#pragma once

// The document reading driver: page records from the page tree, the read
// range, the document's page size, bleed and slug from all pages, the steps
// before the pages, the page loop and the document warnings.

#include <cstddef>
#include <cstdint>

struct VKPDFContext;

// The document warning that says how many pages were past the conversion
// limit.
constexpr int32_t kVKPDFWarningPagesNotConverted = 22;
// The warning about glyphs left without a character.
constexpr int32_t kVKPDFWarningUnresolvedGlyphs = 21;
// The warning that no page showed text.
constexpr int32_t kVKPDFWarningNoText = 255;

// Builds the page records and clamps the read range (steps that need no
// model); answers the page count.
int32_t VKPDFBuildPageRecords(VKPDFContext *context);
// The text of the unresolved-glyph warning: "1 Glyph", "3 Glyphs".
void VKPDFGlyphWarningText(int32_t count, char *text, size_t size);
// Normalises every page's boxes, sets its trim size and gives the document
// its page size, bleed and slug.
void VKPDFMeasurePages(VKPDFContext *context);
