#pragma once

// Text written vertically, in columns from top to bottom read from right to
// left. A font that writes vertically (a CMap ending in -V) shows its runs
// down the page, and the run preparation gives its glyphs a mark for it;
// other producers set each upright glyph of a column as a string of its own
// (cairo with Pango's vertical layout). Both become runs turned a quarter
// turn, a column each, whose lines the text blocks gather into columns of
// one frame, and each such run keeps in its bounds where its glyphs stand
// on the page, which becomes the upright frame of the vertical story.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;

// Gives every run of a vertically writing font its bounds on the page, and
// joins columns of at least three single upright glyphs (CJK ideographs,
// kana and their punctuation) stacked from top to bottom in one font and
// size into one run each, turned and marked as a vertically writing font's
// run is; the objects of the glyphs joined to a column's first leave the
// page's object list.
void VKPDFFindVerticalColumns(VKPDFContext *context, VKPDFPage *page);
