#pragma once

// Some producers draw right-to-left text a glyph at a time, each letter and
// each vowel mark a string of its own moved into place (cairo with Pango
// places Arabic and Hebrew marks so, a little above or below the line). The
// runs of one word are joined into one run in the order they were drawn,
// each glyph advancing to where the next one stands, so that the line
// builder reads the word as it reads a word drawn as one string: the marks
// with their letters, on the line's baseline, no gap between the letters.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;
struct VKPoint;

// Whether the run `later`, starting at laterStart, goes on with the glyphs of
// `earlier`, starting at earlierStart: both unrotated in one font, size and
// paint; the earlier ends in a right-to-left letter (and its marks); the
// later starts with a mark standing over that letter, or with a
// right-to-left letter on the same baseline whose right end meets that
// letter's start.
bool VKPDFRunGoesOnGlyphByGlyph(const VKPDFPageObject &earlier, const VKPoint &earlierStart,
                                const VKPDFPageObject &later, const VKPoint &laterStart);

// Joins the prepared text runs of the page drawn so; the objects of the runs
// joined to the one before them leave the page's object list.
void VKPDFJoinGlyphByGlyphRuns(VKPDFContext *context, VKPDFPage *page);
