/*
 * Measures, copies, joins and compares 0-terminated byte strings, taking a null source or operand
 * as empty in most places. The capped copy and the append share one helper that works out the room
 * left and cuts between characters. Both orderings run through one template that differs only in
 * how a byte is folded, and equality goes through the length-based comparison.
 */
#include "engine/foundation/strings/VKCString.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/strings/VKUnicode.h"

namespace {

int64_t lengthOf(const char *text) { return text == nullptr ? 0 : std::strlen(text); }

// Copies length bytes of source behind destination's first length bytes,
// cutting between characters when that would pass the cap.
void copyCapped(char *destination, int64_t destinationLength, const char *source,
                int64_t sourceLength) {
  // For an append to 1021 bytes the room is 3, so a 2-byte character followed by a 4-byte one
  // copies 2 bytes and leaves the last place unused.
  int64_t room = kVKCStringMaxLength - destinationLength;
  int64_t copied = sourceLength > room ? VKUTF8CutLength(source, room) : sourceLength;
  std::memmove(destination + destinationLength, source, copied);
  destination[destinationLength + copied] = 0;
}

bool sameByte(char left, char right, bool ignoreCase) {
  return ignoreCase ? VKToUpperASCII(left) == VKToUpperASCII(right) : left == right;
}

template <typename Fold>
int compareFolded(const char *a, const char *b, Fold fold) {
  const char *left = a == nullptr ? "" : a;
  const char *right = b == nullptr ? "" : b;
  // One end test is enough: if right ends first, its 0 differs from the non-zero left byte and
  // stops the loop.
  while (*left != 0 && fold(*left) == fold(*right)) {
    ++left;
    ++right;
  }
  // Bytes from 0x80 up are negative where char is signed and would sort before the ASCII letters
  // without this cast.
  auto leftByte = static_cast<uint8_t>(fold(*left));
  auto rightByte = static_cast<uint8_t>(fold(*right));
  if (leftByte < rightByte) return 1;
  if (leftByte > rightByte) return -1;
  return 0;
}

}  // namespace

int32_t VKStrLen(const char *text) {
  // Lengths beyond 32 bits are held at INT32_MAX instead of wrapping to a negative number.
  return static_cast<int32_t>(std::min<int64_t>(lengthOf(text), INT32_MAX));
}

int64_t VKStrLength64(const char *text) { return lengthOf(text); }

void VKStrCopy(char *destination, const char *source) {
  if (source == nullptr) {
    destination[0] = 0;
    return;
  }
  // The + 1 carries the terminating 0 along, and memmove allows the two ranges to overlap.
  std::memmove(destination, source, std::strlen(source) + 1);
}

void VKStrCopyMax(char *destination, const char *source) {
  copyCapped(destination, 0, source == nullptr ? "" : source, lengthOf(source));
}

void VKStrCat(char *destination, const char *source) {
  int64_t destinationLength = lengthOf(destination);
  // Past this test at least one byte of room is left, so the helper never gets a negative room.
  if (destinationLength >= kVKCStringMaxLength || source == nullptr) return;
  copyCapped(destination, destinationLength, source, lengthOf(source));
}

int VKStrCompare(const char *a, const char *b) {
  return compareFolded(a, b, [](char byte) { return byte; });
}

int VKStrCaseCompare(const char *a, const char *b) { return compareFolded(a, b, VKToUpperASCII); }

bool VKHasPrefix(const char *text, const char *prefix, bool ignoreCase) {
  if (prefix == nullptr || prefix[0] == 0 || text == nullptr) return false;
  for (int64_t index = 0; prefix[index] != 0; ++index) {
    // A text shorter than the prefix fails here, because its 0 differs from the prefix byte, so
    // nothing behind its end is read.
    if (!sameByte(text[index], prefix[index], ignoreCase)) return false;
  }
  return true;
}

bool VKIsNumberString(const char *text) {
  if (text == nullptr || text[0] == 0) return false;
  for (int64_t index = 0; text[index] != 0; ++index) {
    char byte = text[index];
    if (byte >= '0' && byte <= '9') continue;
    bool separator = byte == '.' || byte == ',' || byte == '-';
    // Looking one byte ahead is within bounds, since the current byte is not the 0. "12." and "-"
    // fail here, while "1-2" and "1,,2" pass.
    if (!separator || text[index + 1] == 0) return false;
  }
  return true;
}

bool VKBytesEqual(const char *a, const char *b, int64_t lengthA, int64_t lengthB, bool ignoreCase) {
  if (lengthA != lengthB) return false;
  for (int64_t index = 0; index < lengthA; ++index) {
    if (!sameByte(a[index], b[index], ignoreCase)) return false;
  }
  return true;
}

bool VKStrEqual(const char *a, const char *b, bool ignoreCase) {
  // Null has length 0, so null equals both null and the empty text, and the loop never reads
  // through it.
  return VKBytesEqual(a, b, VKStrLength64(a), VKStrLength64(b), ignoreCase);
}
