/*
 * Converts Mac Roman bytes and UTF-16 units to UTF-8. Both conversions first work out a Unicode
 * code point and then append it through one shared encoder. A count of zero or less gives an empty
 * string.
 */
#include "engine/images/PhotoshopText.h"

#include "engine/foundation/strings/VKMacRoman.h"

namespace {

// Uses one to four bytes by the size of the code: U+00E9 becomes 0xC3, 0xA9.
void appendUTF8(std::string *text, uint32_t code) {
  if (code < 0x80) {
    text->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (code >> 6)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text->push_back(static_cast<char>(0xE0 | (code >> 12)));
    text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xF0 | (code >> 18)));
    text->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string PhotoshopMacRomanToUTF8(const uint8_t *bytes, int64_t count) {
  std::string text;
  for (int64_t index = 0; index < count; ++index)
    appendUTF8(&text, VKMacRomanToUnicode(bytes[index]));
  return text;
}

std::string PhotoshopUTF16ToUTF8(const char16_t *units, int64_t count) {
  std::string text;
  for (int64_t index = 0; index < count; ++index) {
    uint32_t code = units[index];
    // The bound is tested before the next unit is read, so a high surrogate at the end counts as
    // lone.
    if (code >= 0xD800 && code < 0xDC00 && index + 1 < count && units[index + 1] >= 0xDC00 &&
        units[index + 1] < 0xE000) {
      // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, or U+1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[index + 1] - 0xDC00);
      ++index;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    appendUTF8(&text, code);
  }
  return text;
}
