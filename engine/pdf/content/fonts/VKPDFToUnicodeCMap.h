#pragma once

// ToUnicode CMaps: single-code and range mappings of character codes to
// Unicode text.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFObjectRef;

// Parses the CMap stream at ref into the font (data); a callback of
// VKPDFForEachReference.
void VKPDFReadToUnicodeCMap(VKPDFContext *context, VKPDFObjectRef *ref, void *font);
// Sets the case marks from the parsed mappings: every letter shifted by +32
// or by -32.
void VKPDFDetectCaseShift(VKPDFContext *context, VKPDFFont *font);

// Orders the entries of the font's ToUnicode lists by code, for
// VKPDFFindToUnicodeEntry; made once the map is read, since a two-byte font
// asks for every code it has.
void VKPDFIndexToUnicode(VKPDFFont *font);
// Lets go of the font's index.
void VKPDFReleaseToUnicodeIndex(VKPDFFont *font);

// Where the font's ToUnicode map has a code: the first bfchar entry with it
// (charIndex), else the first bfrange entry holding it (rangeIndex); -1 for
// neither. Uses the index while it covers the lists as they stand, else
// scans them. Allocates nothing.
struct VKPDFToUnicodeEntry {
  int64_t charIndex = -1;
  int64_t rangeIndex = -1;
};
VKPDFToUnicodeEntry VKPDFFindToUnicodeEntry(const VKPDFFont *font, uint16_t code);
