#pragma once

// CFF font programs (the encoding and charset ranges that give glyphs their
// codes) and the clear-text /Encoding of Type 1 programs.

#include <cstdint>

#include "engine/fonts_colours/programs/VKFontProgramTables.h"

// Examines the program once: sfnt and PostScript programs go to their
// readers; any other program is read as a bare CFF program.
void VKReadCFFProgram(VKFontProgram *program);
// Reads the "dup code /name put" entries of a Type 1 program's clear text,
// once.
void VKReadType1Encoding(VKFontProgram *program);
// The Unicode value of a code in the Type 1 encoding: the first entry with
// the code; 32 for code 32 without one; 0 otherwise or without the list.
// The PDF text decoder asks this for a font whose encoding is not indexed
// yet; once the font is loaded it finds the entry in a per-font index
// instead (VKPDFBuiltInEncodingUnicode), so that the list is not scanned for
// every character of a page.
int32_t VKType1EncodingUnicode(const VKFontProgramTables *tables, uint16_t flags, uint16_t code);
