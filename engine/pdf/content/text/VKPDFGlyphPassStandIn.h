#pragma once

// Stand-ins for the glyph analysis pre-pass until it exists.

#include <cstdint>

struct VKPDFContext;

// Prepares the default font of PDF text.
void VKPDFPrepareDefaultFont(VKPDFContext *context);
// Interprets every page for its text and asks about unresolved glyphs. 0.
int32_t VKPDFAnalyseGlyphs(VKPDFContext *context);
// Applies the glyph edits before the page loop.
void VKPDFBeforePageLoop(VKPDFContext *context);
