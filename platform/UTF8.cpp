/*
 * Checks, measures and writes UTF-8 sequences. UTF8SequenceLength holds the rules for well-formed
 * input, and IsValidUTF8 applies it from one sequence to the next; 0 means an invalid sequence or
 * an index past the end.
 */
#include "platform/UTF8.h"

namespace ardix::platform {

size_t UTF8SequenceLength(std::string_view text, size_t index) {
  if (index >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // The second byte's range excludes overlong forms, surrogates and values
  // past U+10FFFF; later bytes are plain continuation bytes.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 could only start overlong forms, so they fall through to the final branch, as do
  // stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The subtraction cannot wrap, because index was found to be below the size.
  if (length > text.size() - index) return 0;
  for (size_t offset = 1; offset < length; ++offset) {
    const auto byte = static_cast<unsigned char>(text[index + offset]);
    if (byte < (offset == 1 ? low : 0x80) || byte > (offset == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

bool IsValidUTF8(std::string_view text) {
  for (size_t index = 0; index < text.size();) {
    const size_t length = UTF8SequenceLength(text, index);
    if (length == 0) return false;
    index += length;
  }
  return true;
}

void AppendUTF8(std::string &out, char32_t code) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so U+FFFD is written instead.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string ASCIILowerCase(std::string text) {
  for (char &character : text) {
    // Independent of the locale, and bytes of multi-byte UTF-8 sequences are left unchanged.
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return text;
}

}  // namespace ardix::platform
