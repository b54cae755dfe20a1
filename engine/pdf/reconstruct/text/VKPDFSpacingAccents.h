#pragma once

// Accents drawn as glyphs of their own over a neighbouring letter (as TeX
// sets letters that a font has no precomposed glyph for: a diaeresis drawn
// over a dotless i) become the combining mark after that letter, so that
// the word reads as one.

#include <cstdint>

#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

struct VKPDFContext;

// The combining mark of a spacing accent (U+00A8 gives U+0308); 0 for any
// other character.
uint16_t VKPDFCombiningAccent(uint16_t code);
// Turns the spacing accents of the line's text that overlap a letter into
// combining marks after it. An accent whose advance is less than half of its
// own width is drawn over the letter after it: the two change places. An
// accent after a letter whose advance is less than half of its width was
// drawn back over that letter. The records keep their metrics.
void VKPDFAttachSpacingAccents(VKPDFTextLine *line);
// Keeps each letter of the line's text that a combining mark follows in one
// character run with its mark, so that the two are set as one cluster: the
// one of the two drawn at its own advance (the letter, where the other was
// drawn back over it) gives its run to both. Where the pair has a
// precomposed character (e and U+0302 give U+00EA; a dotless i or j takes
// its dot back under a mark above), that character takes the pair's place
// with their advances together, and the mark's record goes to the line's
// free tail.
void VKPDFComposeAccents(VKPDFContext *context, VKPDFTextLine *line);
