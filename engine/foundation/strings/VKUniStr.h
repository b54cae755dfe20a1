#pragma once

// Fixed-capacity UTF-16 records embedded in model records (names, paths,
// labels): a count followed by the units; the text is in units 0 ... count - 1
// and the unit at the count is 0.
//
// Every operation keeps at most kVKUniStrMaxLength units and cuts between
// characters, never inside a surrogate pair, and a pair is converted to and
// from UTF-8 as the one character it is: a lone surrogate left by a cut, or
// a pair encoded unit by unit, gives no UTF-8 bytes, so characters beyond
// U+FFFF would vanish from names and paths on their way to the package.

#include <cstdint>

constexpr uint32_t kVKUniStrMaxLength = 1024;
// What VKUniStr64Copy keeps.
constexpr uint32_t kVKUniStr64MaxLength = 63;
// What VKUniStr32Copy keeps.
constexpr uint32_t kVKUniStr32MaxLength = 33;

struct VKUniStr1024 {
  uint32_t count;
  char16_t units[1026];
};

struct VKUniStr64 {
  uint32_t count;
  char16_t units[66];
};

// Short names inside model records.
struct VKUniStr32 {
  uint32_t count;
  char16_t units[34];
};

void VKUniStrClear(VKUniStr1024 *record);
uint32_t VKUniStrLength(const VKUniStr1024 *record);
void VKUniStrCopy(VKUniStr1024 *destination, const VKUniStr1024 *source);
void VKUniStr64Copy(VKUniStr64 *destination, const VKUniStr1024 *source);
// Whether the two hold the same text: the same count and the same units.
// Only the units a record can hold are read, whatever a count says.
bool VKUniStr64Equal(const VKUniStr64 &a, const VKUniStr64 &b);
// Keeps the first kVKUniStr32MaxLength units as they stand: a short tag.
void VKUniStr32Copy(VKUniStr32 *destination, const VKUniStr1024 *source);
// Sets the record to count units (cut at the capacity).
void VKUniStrSetChars(VKUniStr1024 *record, const char16_t *units, int64_t count);
// Appends one unit; a full record drops it. A low surrogate dropped behind the
// high surrogate that ends a full record takes that high surrogate with it.
void VKUniStrAppendChar(VKUniStr1024 *record, char16_t unit);
// Appends all of source, or nothing when the two together would not fit.
void VKUniStrAppend(VKUniStr1024 *destination, const VKUniStr1024 *source);

// Decodes UTF-8 text into the record, character by character, stopping at the
// first character that does not fit.
void VKUTF8ToUniStr(const char *text, VKUniStr1024 *record);
void VKUniStrSetCString(VKUniStr1024 *record, const char *text);
// Appends the decoded text, or nothing when it would not fit whole.
void VKUniStrAppendCString(VKUniStr1024 *record, const char *text);
// VKFormatInt, then VKUniStrSetCString. Numbered names are built as
// VKString through appendInteger, so no reader calls it yet.
void VKUniStrSetInt(int32_t value, VKUniStr1024 *record);

// The UTF-8 form of the first min(count, kVKUniStrMaxLength) units, stopping
// at a 0 unit; a surrogate pair becomes one character and a lone surrogate
// gives no bytes. The text stops before the first character that would pass
// the C-string cap, so destination holds kVKCStringBufferSize bytes.
void VKUniStrToUTF8Chars(const char16_t *units, int64_t count, char *destination);
void VKUniStrToUTF8(const VKUniStr1024 *record, char *destination);
void VKCStringFromUniStr(char *destination, const VKUniStr1024 *record);
// Appends the record's UTF-8 form with VKStrCat (the readers convert to
// VKString instead, so no reader calls it yet).
void VKStrCatUniStr(char *text, const VKUniStr1024 *record);

// 1 when a sorts first, -1 when it sorts after, 0 when equal: unit by unit as
// unsigned values, then the shorter first.
int VKUniStrCompare(const VKUniStr1024 *a, const VKUniStr1024 *b);
// The same with each unit of the record against each byte of text.
int VKUniStrCompareCString(const VKUniStr1024 *record, const char *text);

// The low bytes of the units read as a number, as VKParseDouble and
// VKParseInt do.
double VKUniStrToDouble(const VKUniStr1024 *record);
void VKUniStrToInt(const VKUniStr1024 *record, int32_t *value);

// As VKHasPrefix, the low byte of each unit standing for the unit; the
// record's terminator ends a shorter text.
bool VKUniStrHasPrefix(const VKUniStr1024 *record, const char *prefix, bool ignoreCase);
// True for a non-empty record of '0' ... '9', '.', ',' and '-'.
bool VKUniStrIsNumber(const VKUniStr1024 *record);
// code = code x 256 + unit over the units, low 16 bits: ('e', 'n') gives 0x656E.
// Kept for readers of two-letter codes; the present readers compare such
// codes as texts, so none calls it yet.
void VKUniStrToTwoCharCode(const VKUniStr1024 *record, uint16_t *code);
