#pragma once

// Glyph bitmaps and matching: glyphs of the embedded program and of the
// installed font are drawn side by side into one grey bitmap at 50 pixels
// per em, bounded, cut into runs and compared pixel by pixel; the best
// installed glyphs are ranked, and glyphs a user identified earlier are
// recognised from the pictures of the font's edited glyph set.

#include <cstdint>

#include "engine/pdf/content/glyphs/VKGlyphConversion.h"

// One entry of the ranked list; an installed index of 0 is an empty slot.
struct VKGlyphCandidate {
  int32_t installedIndex = 0;
  int32_t embeddedIndex = 0;
  int32_t embeddedCode = 0;
  int32_t installedGlyphID = 0;
  int32_t installedCode = 0;
  VKGlyphChars chars;
  int32_t area = 0;
  int32_t agreeing = 0;
  int32_t whiteInBoth = 0;
  double agreement = 0;
  double backgroundAgreement = 0;
  VKShortRect difference;
};

constexpr int32_t kVKRankedCandidates = 20;
struct VKRankedList {
  VKGlyphCandidate entries[kVKRankedCandidates];
};

// 1 when the bitmap is ready (made once per record).
int32_t VKPrepareGlyphBitmap(VKGlyphConversionRec *record, VKGlyphBitmap *bitmap, bool antialias);
// Draws one glyph into its font's cell of the matching bitmap (its stored
// image when it has one).
void VKDrawGlyph(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph);
// Copies a stored glyph image into the matching bitmap at the rectangle.
void VKPasteGlyphImage(VKGlyphConversionRec *record, const std::vector<uint8_t> *image,
                       const VKShortRect &rect);
void VKFindInkBounds(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph);
void VKBuildRunTable(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph);
int32_t VKWithinTolerance(int32_t a, int32_t b, int32_t tolerance);
int32_t VKInkRectsClose(const VKShortRect &a, const VKShortRect &b, int32_t tolerance);
// Scores the candidate on the two absolute rectangles; the background
// agreement.
double VKCompareGlyphPixels(VKGlyphConversionRec *record, const VKShortRect &a,
                            const VKShortRect &b, VKGlyphCandidate *candidate);
// Ranks installed glyphs for one embedded glyph into the record's last list
// (or list when given): 1 when a best candidate, a space or an edited entry
// was found.
int32_t VKMatchGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph, int32_t alreadyDrawn,
                     int32_t apply, VKRankedList *list = nullptr);
int32_t VKMatchEditedGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph);
int32_t VKCompareWithEditedGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph,
                                 VKEditedGlyph *entry);

// Mark shapes and the look-alike refinement.
void VKAnalyseGlyphShape(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph);
int32_t VKClassifyMarkShape(const VKGlyphInfo *glyph, const VKShortRect &segment);
void VKRefineGlyphMatch(VKGlyphConversionRec *record, VKGlyphInfo *glyph, VKRankedList *list);

// One entry of a look-alike group: a character and its mark class.
struct VKLookAlikeEntry {
  uint16_t character;
  uint16_t markClass;
};
// The look-alike groups, each ended by a zero character, the table by an
// empty group; generated from tools/glyphs/look_alikes.txt.
const VKLookAlikeEntry *VKLookAlikeTable();
int32_t VKLookAlikeGroupCount();
