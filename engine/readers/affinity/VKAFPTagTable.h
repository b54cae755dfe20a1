#pragma once

// The tag vocabulary of Affinity Publisher document data. A tag is a 32-bit
// word whose name is the word read as four characters from its most
// significant byte; the data holds it little-endian, so "Auth" is stored as
// the bytes h, t, u, A. The data is a run of values each introduced by a
// tag; the lookups below cut that run at the known tags.

#include <cstdint>

#include "engine/foundation/strings/VKFourCharCode.h"

class VKData;

struct VKAFPTagRow {
  uint32_t tag = 0;
  // Bytes a scan steps over the tag by (the tag and the fixed start of its
  // value); the recogniser uses it to move past values it does not read.
  uint8_t step = 0;
  // The value begins with a 32-bit byte count.
  bool counted = false;
};

// List 0 holds the tags beginning with "_", "0" (and "#"), lists 1 to 26
// those beginning with each letter, upper and lower case together. Each list
// is sorted by the tag word and ends with a row whose tag is 0.
constexpr int kVKAFPTagListCount = 27;
extern const VKAFPTagRow *const kVKAFPTagLists[kVKAFPTagListCount];

// A tag word from its four characters.
constexpr uint32_t VKAFPTag(const char (&name)[5]) { return VKFileTypeCode(name); }

// The two marks: the file mark at the start of a file, the data mark at the
// start of its document data (bytes 00 FF 4B 41 and 00 FF 4B 53).
constexpr uint32_t kVKAFPFileMark = 0x414BFF00u;
constexpr uint32_t kVKAFPDataMark = 0x534BFF00u;

// The table's row of a tag word, or null: the first character picks the list
// (a-z folded to A-Z, "_" and "0" list 0); any other first character, "#"
// and "1" included, is not a tag.
const VKAFPTagRow *VKAFPFindTag(uint32_t word);

// True for the tags whose value begins with a 32-bit byte count.
bool VKAFPIsLengthPrefixedTag(uint32_t tag);

// The little-endian word at the data's read position, when four bytes remain.
bool VKAFPWordAt(const VKData *data, int64_t position, uint32_t *word);

// Resynchronising: from the data's read position, the row of the first known
// tag, with the position left on it; null (position at the end) when no
// known tag starts at a position that still has four bytes.
const VKAFPTagRow *VKAFPNextKnownTag(VKData *data);

// The byte length of the value of tag, which starts at the read position:
// for a length-prefixed tag its count is skipped when positive and either
// below 1,024 or the tag is Utf8 (and stepped back over otherwise); then the
// distance to the next known tag, where the position is left. -1 when no
// known tag follows (the position is then at the end).
int64_t VKAFPValueLength(VKData *data, uint32_t tag);
