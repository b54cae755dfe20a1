/*
 * Edits, converts and compares fixed-size UTF-16 records in place, without allocating. Writers
 * first settle how many units fit, then store units, count and final 0 together, so the three
 * agree afterwards. Readers limit the stored count to the capacity before using it, since a record
 * may carry a count larger than its array. UTF-8 passes through one decoding and one encoding loop
 * that the C-string functions share, and number parsing works on a narrowed copy of the units.
 */
#include "engine/foundation/strings/VKUniStr.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKUnicode.h"

namespace {

// This is the whole array, 1026 units, and not the 1024 that a text may use. It bounds the prefix
// scan, which looks for a 0 unit and ignores the count.
constexpr int64_t kRecordUnits = sizeof(VKUniStr1024::units) / sizeof(char16_t);

// The number of units a record's operations read: its count, never more than
// the capacity.
int64_t usedUnits(const VKUniStr1024 *record) {
  return std::min<int64_t>(record->count, kVKUniStrMaxLength);
}

// count, or less when the text must be cut to fit limit units.
int64_t fittingCount(const char16_t *units, int64_t count, int64_t limit) {
  // With 1023 letters and a surrogate pair, the count is 1025 and a plain cut at 1024 would keep
  // half the pair, so 1023 units remain.
  return count > limit ? VKUTF16CutLength(units, limit) : count;
}

// The low byte of each used unit as a 0-terminated text.
void copyLowBytes(const VKUniStr1024 *record, char *destination) {
  // The destination needs room for 1024 bytes and the final 0. Units above 0xFF lose their high
  // byte, so U+0131 arrives as '1'.
  int64_t count = usedUnits(record);
  for (int64_t index = 0; index < count; ++index) {
    destination[index] = static_cast<char>(record->units[index] & 0xFF);
  }
  destination[count] = 0;
}

// The sign is the reverse of strcmp: orderOf(3, 5) is 1 because the left side sorts first.
int orderOf(uint32_t left, uint32_t right) {
  if (left < right) return 1;
  if (left > right) return -1;
  return 0;
}

}  // namespace

void VKUniStrClear(VKUniStr1024 *record) {
  record->count = 0;
  record->units[0] = 0;
}

uint32_t VKUniStrLength(const VKUniStr1024 *record) { return record->count; }

void VKUniStrCopy(VKUniStr1024 *destination, const VKUniStr1024 *source) {
  int64_t count = fittingCount(source->units, source->count, kVKUniStrMaxLength);
  // memmove, unlike memcpy, permits copying a record onto itself.
  std::memmove(destination->units, source->units, count * sizeof(char16_t));
  destination->count = static_cast<uint32_t>(count);
  destination->units[count] = 0;
}

void VKUniStr64Copy(VKUniStr64 *destination, const VKUniStr1024 *source) {
  int64_t count = fittingCount(source->units, source->count, kVKUniStr64MaxLength);
  std::memcpy(destination->units, source->units, count * sizeof(char16_t));
  destination->count = static_cast<uint32_t>(count);
  destination->units[count] = 0;
}

bool VKUniStr64Equal(const VKUniStr64 &a, const VKUniStr64 &b) {
  if (a.count != b.count) return false;
  const uint32_t count = std::min(a.count, kVKUniStr64MaxLength);
  return std::memcmp(a.units, b.units, count * sizeof(char16_t)) == 0;
}

void VKUniStr32Copy(VKUniStr32 *destination, const VKUniStr1024 *source) {
  const uint32_t count = std::min(source->count, kVKUniStr32MaxLength);
  std::memcpy(destination->units, source->units, count * sizeof(char16_t));
  destination->count = count;
  destination->units[count] = 0;
}

void VKUniStrSetChars(VKUniStr1024 *record, const char16_t *units, int64_t count) {
  // Zeroing the count here keeps fittingCount from looking into null units.
  if (units == nullptr || count < 0) count = 0;
  count = fittingCount(units, count, kVKUniStrMaxLength);
  std::memmove(record->units, units, count * sizeof(char16_t));
  record->count = static_cast<uint32_t>(count);
  record->units[count] = 0;
}

void VKUniStrAppendChar(VKUniStr1024 *record, char16_t unit) {
  if (record->count >= kVKUniStrMaxLength) {
    record->count = kVKUniStrMaxLength;
    // The high surrogate took the last place, index 1023, when it was appended. Its low half
    // cannot follow, so the count drops to 1023 and the place is free for the next unit.
    if (VKIsLowSurrogate(unit) && VKIsHighSurrogate(record->units[kVKUniStrMaxLength - 1])) {
      record->count = kVKUniStrMaxLength - 1;
    }
    record->units[record->count] = 0;
    return;
  }
  record->units[record->count++] = unit;
  record->units[record->count] = 0;
}

void VKUniStrAppend(VKUniStr1024 *destination, const VKUniStr1024 *source) {
  int64_t start = usedUnits(destination);
  int64_t added = source->count;
  // The source count is used unlimited, so an oversized one simply fails to fit. A destination of
  // 1000 units takes 24 more but not 30.
  if (start + added <= kVKUniStrMaxLength) {
    std::memmove(destination->units + start, source->units, added * sizeof(char16_t));
    start += added;
  }
  // Runs even when nothing was added, which brings an oversized destination count back to the
  // capacity.
  destination->count = static_cast<uint32_t>(start);
  destination->units[start] = 0;
}

void VKUTF8ToUniStr(const char *text, VKUniStr1024 *record) {
  VKUniStrClear(record);
  if (text == nullptr) return;
  int64_t position = 0;
  while (text[position] != 0) {
    char16_t units[2];
    int unitCount = VKEncodeUTF16Char(VKDecodeUTF8Char(text, &position), units);
    // The character is decoded aside and checked whole: at 1023 units a pair would need 1025.
    // Stopping, rather than skipping it, keeps the record a true beginning of the text.
    if (record->count + unitCount > kVKUniStrMaxLength) break;
    for (int index = 0; index < unitCount; ++index) record->units[record->count++] = units[index];
  }
  record->units[record->count] = 0;
}

void VKUniStrSetCString(VKUniStr1024 *record, const char *text) { VKUTF8ToUniStr(text, record); }

void VKUniStrAppendCString(VKUniStr1024 *record, const char *text) {
  VKUniStr1024 decoded;
  VKUTF8ToUniStr(text, &decoded);
  VKUniStrAppend(record, &decoded);
}

void VKUniStrSetInt(int32_t value, VKUniStr1024 *record) {
  char text[kVKNumberTextBufferSize];
  VKFormatInt(value, text);
  VKUniStrSetCString(record, text);
}

void VKUniStrToUTF8Chars(const char16_t *units, int64_t count, char *destination) {
  // Written before the null check, so the caller gets an empty text in that case too.
  destination[0] = 0;
  if (units == nullptr) return;
  int64_t used = std::clamp<int64_t>(count, 0, kVKUniStrMaxLength);
  int64_t length = 0;
  int64_t index = 0;
  while (index < used && units[index] != 0) {
    char encoded[kVKUTF8MaxCharLength + 1];
    // Passing used as the limit keeps the decoder from pairing a last high surrogate with a unit
    // beyond the count.
    int encodedLength = VKEncodeUTF8Char(VKDecodeUTF16Char(units, used, &index), encoded);
    if (length + encodedLength > kVKCStringMaxLength) break;
    std::memcpy(destination + length, encoded, encodedLength);
    length += encodedLength;
  }
  destination[length] = 0;
}

void VKUniStrToUTF8(const VKUniStr1024 *record, char *destination) {
  VKUniStrToUTF8Chars(record->units, record->count, destination);
}

void VKCStringFromUniStr(char *destination, const VKUniStr1024 *record) {
  VKUniStrToUTF8(record, destination);
}

void VKStrCatUniStr(char *text, const VKUniStr1024 *record) {
  char encoded[kVKCStringBufferSize];
  VKUniStrToUTF8(record, encoded);
  VKStrCat(text, encoded);
}

int VKUniStrCompare(const VKUniStr1024 *a, const VKUniStr1024 *b) {
  int64_t countA = usedUnits(a);
  int64_t countB = usedUnits(b);
  for (int64_t index = 0; index < std::min(countA, countB); ++index) {
    // The order is by unit, not by character: surrogates (0xD800 to 0xDFFF) sort before U+E000 and
    // above, although the characters they form have higher code points.
    if (a->units[index] != b->units[index]) return orderOf(a->units[index], b->units[index]);
  }
  return orderOf(countA, countB);
}

int VKUniStrCompareCString(const VKUniStr1024 *record, const char *text) {
  int64_t count = usedUnits(record);
  int64_t length = text == nullptr ? 0 : std::strlen(text);
  for (int64_t index = 0; index < std::min(count, length); ++index) {
    // Without the unsigned cast, bytes from 0x80 could turn negative and sort wrongly. The text is
    // not decoded: U+00E9 equals the single byte 0xE9, not its two-byte UTF-8 form.
    auto byte = static_cast<uint8_t>(text[index]);
    if (record->units[index] != byte) return orderOf(record->units[index], byte);
  }
  return orderOf(count, length);
}

double VKUniStrToDouble(const VKUniStr1024 *record) {
  char text[kVKCStringBufferSize];
  copyLowBytes(record, text);
  return VKParseDouble(text);
}

void VKUniStrToInt(const VKUniStr1024 *record, int32_t *value) {
  char text[kVKCStringBufferSize];
  copyLowBytes(record, text);
  VKParseInt(text, value);
}

bool VKUniStrHasPrefix(const VKUniStr1024 *record, const char *prefix, bool ignoreCase) {
  // A unit whose low byte is 0 can match no prefix byte, so ending the text
  // there gives the same answer.
  char text[kRecordUnits + 1];
  int64_t length = 0;
  while (length < kRecordUnits && record->units[length] != 0) {
    text[length] = static_cast<char>(record->units[length] & 0xFF);
    ++length;
  }
  text[length] = 0;
  return VKHasPrefix(text, prefix, ignoreCase);
}

// Tests the characters, not the form of a number, so "-" alone passes.
bool VKUniStrIsNumber(const VKUniStr1024 *record) {
  int64_t count = usedUnits(record);
  if (count == 0) return false;
  for (int64_t index = 0; index < count; ++index) {
    char16_t unit = record->units[index];
    bool allowed = (unit >= '0' && unit <= '9') || unit == '.' || unit == ',' || unit == '-';
    if (!allowed) return false;
  }
  return true;
}

void VKUniStrToTwoCharCode(const VKUniStr1024 *record, uint16_t *code) {
  uint32_t value = 0;
  int64_t count = usedUnits(record);
  // Only the last two units reach the result, as earlier ones are shifted out of the low 16 bits:
  // "abc" gives 0x6263. An empty record gives 0.
  for (int64_t index = 0; index < count; ++index) value = value * 256 + record->units[index];
  *code = static_cast<uint16_t>(value);
}
