#pragma once

// Stand-in for the letter-case marks of fonts until the glyph analysis
// records them.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;

// Records the letter case of the character the code maps to in the current
// font's case marks.
void VKPDFNoteLetterCase(VKPDFContext *context, VKPDFPage *page, uint16_t code);
