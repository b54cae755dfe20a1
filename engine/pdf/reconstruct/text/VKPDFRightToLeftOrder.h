#pragma once

// Right-to-left text in reading order. Most producers draw Arabic and Hebrew
// glyphs from left to right as they stand on the page (visual order), but a
// story holds text in the order it is read and typed (logical order) and
// the layout places it again from the paragraph and character direction.
// A line drawn in visual order is turned into logical order the way the
// usual bidirectional rules display it: right-to-left runs are reversed,
// numbers and left-to-right words inside them keep their own order, and the
// runs follow the paragraph's direction. Lines whose right-to-left glyphs
// advance leftwards were drawn in logical order and stay as they are.

#include <cstdint>

struct VKPDFPageObject;
struct VKPDFTextBlock;
struct VKPDFTextChar;
struct VKPDFTextLine;

// Whether the character belongs to a right-to-left script.
bool VKPDFIsRightToLeftChar(const VKPDFTextChar &character);

// Some producers draw right-to-left text a word (or a few letters) at a
// time, each run in visual order and every next run left of the one before.
// The run `later`, starting at laterX on the same baseline, continues such
// text after the earlier run's count glyphs, which start at earlierX: both
// hold right-to-left letters and `later` ends between a point past the
// earlier run's start and three spaces (of spaceWidth) before it. gap
// receives the room between later's end and the earlier run's start.
bool VKPDFRunDrawnLeftOf(const VKPDFTextChar *earlier, int32_t count, double earlierX,
                         const VKPDFPageObject *later, double laterX, double spaceWidth,
                         double *gap);

// The sum of the run's glyph advances.
double VKPDFRunAdvanceSum(const VKPDFPageObject *run);

// A closed line whose runs were drawn leftwards takes its start and end from
// where its glyphs stand on the page, not from its first and last run.
void VKPDFSpanLeftwardLine(VKPDFTextLine *line);

// The logical order of count character records of a line drawn in visual
// order: order[position] receives the index of the record that comes at that
// position. rightToLeftParagraph: the line belongs to a right-to-left
// paragraph (its runs go from right to left). Returns false, leaving order
// untouched, when the line keeps its order: it holds no right-to-left
// character or its right-to-left glyphs were drawn from right to left. A
// multi-unit glyph keeps its units' order, and a line's closing returns and
// spaces stay at its end.
bool VKPDFLogicalLineOrder(const VKPDFTextChar *characters, int32_t count,
                           bool rightToLeftParagraph, int32_t *order);

// Puts every closed line of the block drawn in visual order into logical
// order, together with the character runs that style its records. Runs once
// per block.
void VKPDFOrderRightToLeftLines(VKPDFTextBlock *block);
