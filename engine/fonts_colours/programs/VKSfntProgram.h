#pragma once

// TrueType and OpenType (sfnt) font programs: the program kind from the
// signature, the character map subtables and the PostScript glyph names.
// Outlines are not read here.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/fonts_colours/programs/VKFontProgramTables.h"

// Examines the program once: sets its kind from the first four bytes and
// reads the 'OS/2', 'cmap', 'name' and 'post' tables of an sfnt program;
// PostScript programs go to the Type 1 encoding reader.
void VKReadSfntProgram(VKFontProgram *program);
// Reads the subtables of a 'cmap' table (at most 12), once per program.
void VKReadCmapSubtables(VKFontProgram *program, const uint8_t *table, int64_t length);
// Marks the name table as read; no value is taken from it.
void VKReadNameTable(VKFontProgram *program, const uint8_t *table, int64_t length);

// The glyph a subtable gives a character code; 0 for a code it does not map
// and for an index outside its arrays.
uint16_t VKCmapGlyphForCode(const VKCmapSubtable *subtable, uint32_t code);
// The 'post' record of a glyph; the record of glyph 0 for a glyph outside
// the table, null when the program has no names.
const VKPostGlyphName *VKPostGlyphNameForGlyph(const VKFontProgramTables *tables, int64_t glyph);

// A copy of an sfnt program whose 'cmap' table gains a Unicode subtable
// (platform 3, encoding 10, format 12) mapping each character of the sorted
// character-to-glyph pairs, its other subtables kept; an empty vector for a
// program that is no single sfnt font or whose tables lie outside it.
std::vector<uint8_t> VKSfntWithUnicodeCmap(
    const uint8_t *bytes, int64_t length,
    const std::vector<std::pair<uint32_t, uint32_t>> &characterGlyphs);
