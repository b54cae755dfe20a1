#pragma once

// Glyph names to Unicode: the font-specific tables, the glyph list and the
// naming conventions (uniXXXX, uXXXX[XX], cXX, aNN, base.suffix, a_b, MTnn);
// the codes of glyph names in the standard encodings; the cmap of an
// embedded TrueType program; and the OpenType feature marks that glyph-name
// suffixes stand for.

#include <cstdint>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"

struct VKPDFFont;
struct VKPDFPageObject;
struct VKPDFUnicodeValue;

// Stores a code point as one UTF-16 unit or a surrogate pair.
void VKPDFSetUnicodeCodePoint(uint32_t point, VKPDFUnicodeValue *value);

// The Unicode value of a glyph name for a font of the family (UTF-8);
// builtInEncoding: the program brought its own encoding; dingbatsKind: the
// font's ZapfDingbats bits (0 for other fonts). True when a value was found
// (it may be 0 for the valueless ligature names).
bool VKPDFGlyphNameToUnicode(const char *family, int32_t builtInEncoding, int32_t dingbatsKind,
                             const char *glyphName, VKPDFUnicodeValue *value);

// VKPDFGlyphNameToUnicode for a glyph name of the font (its family, own
// encoding and ZapfDingbats bits).
bool VKPDFFontGlyphNameToUnicode(const VKPDFFont *font, const char *glyphName,
                                 VKPDFUnicodeValue *value);

// The code (0-255) of the glyph name in the standard encodings, the one
// named by encodingName first, and the table it was found in; -1 when absent.
int32_t VKPDFFindGlyphNameInEncodings(const VKPDFFont *font, const char *glyphName,
                                      const char *encodingName, const VKPDFGlyphNameRow **table);

// Maps a code through the cmap subtables of the font's embedded program
// (the character-map lookup, VKPDFFontCodeFromCmap). True when a subtable
// answered; a format 6 subtable replaces the code by its glyph index.
bool VKPDFTrueTypeCmapToUnicode(const VKPDFFont *font, uint16_t *code, VKPDFUnicodeValue *value);

// Sets the record's feature bits from the suffix of the glyph name at the
// code (".sc", ".numerator" ...): the glyph-name suffix step of the text
// runs (VKPDFApplyGlyphNameSuffix).
void VKPDFApplyGlyphNameFeatures(VKPDFPageObject *record, const VKPDFFont *font, uint16_t code);

// The row of the glyph list with exactly this name, or null; the checks of
// the symbol-font tables against the glyph list look rows up with it.
const VKPDFGlyphNameRow *VKPDFFindInGlyphList(const char *glyphName);
