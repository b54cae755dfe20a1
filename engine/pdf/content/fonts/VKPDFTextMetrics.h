#pragma once

// The default font of PDF text and the widths page reconstruction asks for
// when the file does not give them.

#include <cstdint>

#include "engine/foundation/VKUniStr.h"

struct VKPDFContext;

// The document font family id of the default font, chosen once per read from
// the installed fonts: the script's Minion Pro (Adobe Arabic, Adobe Hebrew),
// Times-Roman, ArialMT, Helvetica, LucidaGrande, then the system's default
// font. 0 when none is installed, and always for Illustrator documents.
int32_t VKPDFDefaultFontID(VKPDFContext *context);

// One entry of the space-width cache.
struct VKPDFSpaceWidthEntry {
  int32_t fontID;
  VKUniStr64 fontName;
  double fontSize;
  int32_t entryIndex;
  double spaceWidth;         // the result
  double givenSpaceWidth;    // 0 = none
  double defaultSpaceWidth;  // written here
};

// The space width of the entry's font at its size (stored in the entry too):
// the given width, else size / 12 x 3.333; an entry without a font takes the
// default font.
double VKPDFMeasureSpaceWidth(VKPDFContext *context, VKPDFSpaceWidthEntry *entry);
// The fixed width of a Unicode space character (U+2000 to U+200A) at the
// size; 0 for any other character.
double VKPDFFixedSpaceWidth(char16_t character, double fontSize);
