/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and splits it into characters as a reader sees
 * them, a base with its marks counting as one. UTF-32 is the hub: both UTF-16 conversions pass
 * through it, and counting and cutting work on it. Both decoding directions put U+FFFD in place of
 * a surrogate, so toUTF8 can encode what they produce without checking.
 */
#include "app/glyphs/GlyphText.h"

#include "engine/foundation/strings/VKUnicode.h"

namespace GlyphText {

namespace {

// Code points that attach to the character before them.
bool extendsCharacter(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF);
}

}  // namespace

std::u32string toUTF32(const std::string &utf8) {
  std::u32string text;
  int64_t position = 0;
  const int64_t length = static_cast<int64_t>(utf8.size());
  while (position < length) {
    // The decoder advances position itself, by as many bytes as it consumes.
    const uint32_t c = VKDecodeUTF8Char(utf8.c_str(), &position);
    // Malformed input never yields a surrogate or a value beyond Unicode.
    text.push_back(c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
  }
  return text;
}

// Picks the byte count by range and does not validate: U+20AC falls below 0x10000 and gives E2 82
// AC.
std::string toUTF8(const std::u32string &text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string toUTF16(const std::string &utf8) {
  std::u16string units;
  for (char32_t c : toUTF32(utf8)) {
    char16_t pair[2];
    const int count = VKEncodeUTF16Char(c, pair);
    units.append(pair, static_cast<size_t>(count));
  }
  return units;
}

std::string fromUTF16(const std::u16string &units) {
  std::u32string text;
  int64_t index = 0;
  const int64_t count = static_cast<int64_t>(units.size());
  while (index < count) {
    uint32_t c = VKDecodeUTF16Char(units.data(), count, &index);
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    text.push_back(c);
  }
  return toUTF8(text);
}

// The first code point counts even if it is a mark. "e" plus U+0301 gives 1, and so does U+1F468
// U+200D U+1F469, because a code point after the joiner starts no new character.
size_t characterCount(const std::u32string &text) {
  size_t count = 0;
  for (size_t index = 0; index < text.size(); ++index) {
    const bool joined = index > 0 && text[index - 1] == 0x200D;
    if (index == 0 || (!extendsCharacter(text[index]) && !joined)) ++count;
  }
  return count;
}

// Walks back by the rule characterCount uses, so a non-empty result counts as exactly one: "a",
// "e", U+0301 yields "e" with its accent.
std::u32string lastCharacter(const std::u32string &text) {
  if (text.empty()) return {};
  size_t start = text.size() - 1;
  while (start > 0 && (extendsCharacter(text[start]) || text[start - 1] == 0x200D)) --start;
  return text.substr(start);
}

}  // namespace GlyphText
