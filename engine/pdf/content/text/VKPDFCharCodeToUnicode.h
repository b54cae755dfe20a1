#pragma once

// Character codes of a PDF font to Unicode. VKPDFCharCodeToUnicode tries,
// in a fixed order, the font's standard base encoding, its ToUnicode map,
// the CID tables of the CJK collections, the glyph name at the code, the
// glyph orders of symbol fonts, the built-in encoding of an embedded Type 1
// or CFF program and StandardEncoding. No operation here allocates.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFUnicodeValue;

// True when value holds a usable character for the code; otherwise value
// holds "?" or an unusable value.
bool VKPDFCharCodeToUnicode(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
                            VKPDFUnicodeValue *value);
// The value of the code in the font's standard base encoding (or its symbol
// glyph order when it names no encoding).
bool VKPDFBaseEncodingToUnicode(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value);
// The value of the code in the font's ToUnicode map.
bool VKPDFToUnicodeLookup(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value);
// The value of the glyph name at the code: 1 usable, -1 found but unusable
// (value holds it), 0 no name or the name maps to nothing.
int32_t VKPDFCodeGlyphNameToUnicode(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value);
// True when the value must not be used (private use outside symbol fonts,
// replacement characters); may replace the value for symbol fonts.
bool VKPDFIsUnusableUnicode(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value);
// The value of a glyph index in the glyph order of a known symbol font.
bool VKPDFSymbolGlyphToUnicode(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value);
// The code point of a code of a CJK collection font, 0 when none.
uint32_t VKPDFCIDToUnicode(const VKPDFFont *font, uint16_t code);
// The replacement of a value that still looks like a single-byte code; 0
// keeps it.
uint16_t VKPDFAdjustUnicode(const VKPDFFont *font, uint16_t value);
// The value the built-in encoding of the font's embedded Type 1 or CFF
// program gives the code: U+0020 for an unlisted code 32, 0 when none.
uint16_t VKPDFBuiltInEncodingUnicode(const VKPDFFont *font, uint16_t code);

// The font's ZapfDingbats bits as a number: 0 none, 1 ZapfDingbats, 2
// ZapfDingbatsITC, 3 both.
int32_t VKPDFDingbatsKind(const VKPDFFont *font);

// Script marks of a character record.
constexpr uint16_t kVKPDFCharArabicScript = 1u << 14;
constexpr uint16_t kVKPDFCharHebrewScript = 1u << 15;
// Sets the script mark of a character from its first unit in the record's
// mark field; other bits stay (the script-direction mark,
// VKPDFMarkScriptDirection).
void VKPDFMarkRightToLeftChar(uint16_t character, uint16_t *marks);
