#pragma once

// What the text-run preparation asks of a run's PDF font: the font record,
// the Unicode value of a code, the advance of a glyph in the embedded
// program and the width of a character in the installed substitute font.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFPageObject;
struct VKPDFTextRecord;
struct VKPDFUnicodeValue;

// The cached font record the run was shown with, or null.
const VKPDFFont *VKPDFRunFontRecord(VKPDFContext *context, const VKPDFTextRecord *text);
// Fills the run's font record (id, names, flags) from its PDF font; 0 when
// the run has no font.
int32_t VKPDFCopyRunFont(VKPDFContext *context, VKPDFTextRecord *text);
// The Unicode value of a code (up to four units); false when unmapped.
bool VKPDFCodeToUnicode(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
                        VKPDFUnicodeValue *value);
// A second look for a code whose value is a control character: the glyph
// name at the code, then the embedded program's own encoding; false when
// neither gives a character from 32 up.
bool VKPDFCodeToUnicodeFallback(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value);
// The advance of the glyph of the code in the run's embedded program (its
// bounding-box width when it has no advance) at the run's font size; 0
// without a program or a glyph.
double VKPDFGlyphAdvanceFromProgram(VKPDFContext *context, const VKPDFTextRecord *text,
                                    uint16_t character, uint16_t glyphCode);
// The advance of a character in the installed font that stands in for the
// run's font, at the run's size; 0 when that font is not installed.
double VKPDFMeasureCharWithSystemFont(VKPDFContext *context, const VKPDFTextRecord *text,
                                      uint16_t character);
