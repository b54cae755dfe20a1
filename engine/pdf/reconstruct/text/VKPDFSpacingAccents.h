#pragma once

// Accents drawn as glyphs of their own over a neighbouring letter (as TeX
// sets letters that a font has no precomposed glyph for: a diaeresis drawn
// over a dotless i) become the combining mark after that letter, so that
// the word reads as one.

#include <cstdint>

#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

// The combining mark of a spacing accent (U+00A8 gives U+0308); 0 for any
// other character.
uint16_t VKPDFCombiningAccent(uint16_t code);
// Turns the spacing accents of the line's text that overlap a letter into
// combining marks after it. An accent whose advance is less than half of its
// own width is drawn over the letter after it: the two change places. An
// accent after a letter whose advance is less than half of its width was
// drawn back over that letter. The records keep their metrics.
void VKPDFAttachSpacingAccents(VKPDFTextLine *line);
