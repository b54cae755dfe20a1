#pragma once

// Stand-in for the glyph-name mapping until it exists: no glyph name maps to
// Unicode yet.

#include <cstdint>

struct VKPDFContext;
struct VKPDFUnicodeValue;

// The Unicode value of a glyph name for a font of the family; ownEncoding:
// the program brought its own encoding; dingbatKind: 0, 1 ZapfDingbats or 2
// ZapfDingbatsITC. 1 when the name maps (value filled), else 0.
int32_t VKPDFGlyphNameToUnicode(VKPDFContext *context, const char *family, int32_t ownEncoding,
                                int32_t dingbatKind, const char *glyphName,
                                VKPDFUnicodeValue *value);
