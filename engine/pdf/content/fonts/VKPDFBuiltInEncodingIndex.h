#pragma once

// The built-in encoding of a font's embedded Type 1 or CFF program by code.
// The encoding is a list of entries in the program's order; a code may come
// more than once, and the first entry with it is the code's. Text decoding
// asks for the entry of every character shown, so the list is indexed once
// it is read instead of being scanned per character.

#include <cstdint>

struct VKPDFFont;
struct VKType1EncodingEntry;

// Indexes the font's built-in encoding list (programTables.type1Encoding);
// replaces an earlier index. Does nothing without a list.
void VKPDFIndexBuiltInEncoding(VKPDFFont *font);
// Lets go of the font's index.
void VKPDFReleaseBuiltInEncodingIndex(VKPDFFont *font);
// True when the font's index covers its built-in encoding list as it stands.
bool VKPDFBuiltInEncodingIsIndexed(const VKPDFFont *font);
// The first entry of the font's built-in encoding with the code; null when
// none. Uses the index while it covers the list as it stands, else scans
// the list. Allocates nothing.
const VKType1EncodingEntry *VKPDFBuiltInEncodingEntry(const VKPDFFont *font, uint16_t code);
