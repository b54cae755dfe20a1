#pragma once

// The default font of PDF text and the widths page reconstruction asks for
// when the file does not give them.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

class VKPageItem;
struct VKPDFContext;

// The document font family id of the default font, chosen once per read from
// the installed fonts: the script's Minion Pro (Adobe Arabic, Adobe Hebrew),
// Times-Roman, ArialMT, Helvetica, LucidaGrande, then the system's default
// font. 0 when none is installed, and always for Illustrator documents. The
// document's default font id takes it when still 0. The default size stays
// 12 points: an installed font here has no size of its own to replace it
// (a font asked for at size 0 has no point size, unlike a desktop's
// user-set default size), and the system's default font stands for the
// typing font, which a text view would otherwise give.
int32_t VKPDFDefaultFontID(VKPDFContext *context);
// When the item is a text frame and no default font was found, makes the
// system's default font the default font of PDF text.
void VKPDFUseTypingFontAsDefault(VKPDFContext *context, VKPageItem *item);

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
// the width of a space in the installed font of the entry's name, else the
// given width, else size / 12 x 3.333; an entry without a font takes the
// default font.
double VKPDFMeasureSpaceWidth(VKPDFContext *context, VKPDFSpaceWidthEntry *entry);
// The fixed width of a Unicode space character (U+2000 to U+200A) at the
// size; 0 for any other character.
double VKPDFFixedSpaceWidth(char16_t character, double fontSize);

// What the character measuring reads of a text run.
constexpr uint32_t kVKPDFMeasureWithPlatform = 1u << 1;
struct VKPDFMeasuredRun {
  uint32_t flags;       // kVKPDFMeasureWithPlatform
  VKUniStr64 fontName;  // PostScript name
  double fontSize;
};
// The advance of one character in the run's installed font at its size: the
// fixed width of a Unicode space, else the font's glyph advance; 0 when the
// run is not measured with the platform or its font is not installed.
double VKPDFMeasureCharWidth(VKPDFContext *context, const VKPDFMeasuredRun *run,
                             char16_t character);

// The width at the size of the text as the page views draw it in the font:
// shaped with its embedded program (which the views prefer), else with the
// installed font of its PostScript name, characters that face lacks taking
// the face fontconfig puts in for them; 0 when neither face is there.
double VKPDFMeasureTextAsDrawn(VKPDFContext *context, int64_t fontID, const VKUniStr64 &fontName,
                               double fontSize, const char16_t *units, int32_t count);

// What the first-baseline measuring reads of the first run of a text block.
constexpr uint32_t kVKPDFFullHeightRun = 1u << 0;
struct VKPDFAscentRun {
  double fontSize;
  double scaledSizes[2];
  double ascentFactor;
  VKUniStr64 fontName;  // PostScript name
  int32_t unitsPerEm;   // of the run's font program
  int32_t programAscents[2];
  uint32_t flags;   // kVKPDFFullHeightRun
  uint32_t fontID;  // the document font id, 0 for none
};
// The first-baseline offset of a text block whose first run this is: the
// ascent of the run's embedded program at its size (the page views draw
// with it), else that of its installed font, else one from the font
// program's values, else 0.75 x size.
double VKPDFComputeTextAscent(VKPDFContext *context, const VKPDFAscentRun *firstRun);
