#pragma once

// Some producers draw a whole table row, or several cells of one row, as
// one string whose displacements jump from cell to cell: back across the
// page, or, for right-to-left text drawn glyph by glyph in reading order,
// far beyond the next glyph. Such a run is split where it jumps, each part a
// run of its own that starts where its first glyph stands, so that text
// placement puts every part where it is drawn (in its cell) instead of
// reading the jump as spacing inside one line.

#include <cstdint>
#include <vector>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFTextChar;

// Where the prepared characters of an unrotated run are split: the index of
// the first character of every part after the first, in order. A part ends
// where the next glyph lies left of all the part has drawn, its right end
// more than the larger of three spaces (spaceWidth) and three quarters of an
// em (size) away: no word gap, accent or overstrike steps back that far.
// horizontalScale turns the glyphs' natural advances into widths. When a
// run continues this one where its last advance ends, followingWidth is the
// width of its first glyph (negative when no run follows): count is then
// among the positions when that run starts a part.
std::vector<int32_t> VKPDFRunJumpPositions(const VKPDFTextChar *characters, int32_t count,
                                           double size, double spaceWidth, double horizontalScale,
                                           double followingWidth);

// Whether the run that continues one of right-to-left letters drawn
// leftwards in reading order (count characters from start) starts right of
// all its glyphs, at followingStart: producers that draw a line in runs of
// one direction, from left to right, draw so the text read before it.
bool VKPDFRunReadOnRight(const VKPDFTextChar *characters, int32_t count, double start,
                         double horizontalScale, double followingStart);

// Splits every prepared, unrotated text run of the page that jumps so; the
// objects after a split run move on in the page's object list.
void VKPDFSplitRunsAtJumps(VKPDFContext *context, VKPDFPage *page);
