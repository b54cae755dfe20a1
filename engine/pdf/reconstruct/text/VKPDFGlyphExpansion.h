#pragma once

// The UTF-16 units a glyph stands for: its Unicode value with ligatures and
// presentation forms spelt out as plain letters, and the ligature kind of a
// glyph that became several letters.

#include <cstdint>

#include "engine/pdf/content/fonts/VKPDFFont.h"

// The most units one glyph becomes: all that its Unicode value holds.
constexpr int32_t kVKPDFMaxGlyphUnits = kVKPDFUnicodeValueUnits;

// Writes the units of the value into units and gives their count (0 for an
// empty value). A single ligature, a Hebrew or Arabic presentation form or,
// for two-byte fonts, a vertical or fullwidth presentation form is replaced
// by its plain letters.
int32_t VKPDFExpandGlyphUnits(const VKPDFFont *font, const VKPDFUnicodeValue *value,
                              char16_t units[kVKPDFMaxGlyphUnits]);
// The ligature kind flags of a glyph written as these units: 4 for the
// three-letter ligatures, 2 for the two-letter ones, else 0.
uint16_t VKPDFLigatureKind(const char16_t *units, int32_t count);
