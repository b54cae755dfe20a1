/*
 * Converts single characters between code points and UTF-8 or UTF-16, and finds where text in
 * either form can be cut. No state is shared: the decoders advance the caller's position, so
 * repeated calls walk through a text. UTF-8 decoding has no length and stops at a byte such as the
 * terminating 0, while UTF-16 decoding is bounded by a count.
 */
#include "engine/foundation/strings/VKUnicode.h"

int VKEncodeUTF8Char(uint32_t codePoint, char *destination) {
  int length = 0;
  auto put = [&](uint32_t byte) { destination[length++] = static_cast<char>(byte); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    if (codePoint != 0xFFFF && !VKIsHighSurrogate(codePoint) && !VKIsLowSurrogate(codePoint)) {
      put(0xE0 | (codePoint >> 12));
      put(0x80 | ((codePoint >> 6) & 0x3F));
      put(0x80 | (codePoint & 0x3F));
    }
  } else if (codePoint < 0x10FFFF) {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  // Also reached when nothing was put, so a refused value leaves an empty string.
  destination[length] = 0;
  return length;
}

uint32_t VKDecodeUTF8Char(const char *text, int64_t *position) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(text);
  uint8_t lead = bytes[(*position)++];
  if (lead < 0x80) return lead;

  constexpr int kUnlimited = -1;
  int limit;
  uint32_t value;
  if (lead <= 0xDF) {
    limit = 1;
    // The cast wraps a stray continuation byte to 8 bits: 0x80 - 0xC0 becomes 0xC0.
    value = static_cast<uint8_t>(lead - 0xC0);
  } else if (lead <= 0xEF) {
    limit = 2;
    value = lead - 0xE0u;
  } else if (lead <= 0xF7) {
    limit = 3;
    value = lead - 0xF0u;
  } else if (lead <= 0xFB) {
    limit = 4;
    value = lead - 0xF8u;
  } else if (lead <= 0xFD) {
    limit = 5;
    value = lead - 0xFCu;
  } else {
    limit = kUnlimited;
    value = lead;
  }

  for (int taken = 0; limit == kUnlimited || taken < limit; ++taken) {
    uint8_t byte = bytes[*position];
    if (!VKIsUTF8ContinuationByte(byte)) break;
    value = value * 64 + (byte - 0x80u);
    ++*position;
  }
  return value;
}

int VKEncodeUTF16Char(uint32_t value, char16_t *units) {
  if (value < 0x10000) {
    units[0] = static_cast<char16_t>(value);
    return 1;
  }
  // For 0x1F600 the offset is 0xF600: quotient 0x3D and remainder 0x200 give 0xD83D, 0xDE00.
  uint32_t offset = value - 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + offset / 1024);
  units[1] = static_cast<char16_t>(0xDC00 + offset % 1024);
  return 2;
}

uint32_t VKDecodeUTF16Char(const char16_t *units, int64_t count, int64_t *index) {
  uint32_t unit = units[(*index)++];
  // The count is checked before the next unit is read.
  if (VKIsHighSurrogate(unit) && *index < count && VKIsLowSurrogate(units[*index])) {
    uint32_t low = units[(*index)++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return unit;
}

int64_t VKUTF8CutLength(const char *text, int64_t limit) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(text);
  int64_t cut = limit;
  // Steps back at most three bytes, the most that can follow a lead byte in a four-byte character.
  while (cut > 0 && limit - cut < kVKUTF8MaxCharLength - 1 &&
         VKIsUTF8ContinuationByte(bytes[cut])) {
    --cut;
  }
  uint8_t lead = bytes[cut];
  int sequenceLength = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // With a four-byte character at 2 and limit 4, 2 + 4 > 4, so the cut is 2.
  bool splitsCharacter = lead >= 0xC0 && lead <= 0xF7 && cut + sequenceLength > limit;
  return splitsCharacter ? cut : limit;
}

int64_t VKUTF16CutLength(const char16_t *units, int64_t limit) {
  // Reads units[limit], so the text must extend past the limit.
  if (limit > 0 && VKIsHighSurrogate(units[limit - 1]) && VKIsLowSurrogate(units[limit])) {
    return limit - 1;
  }
  return limit;
}
