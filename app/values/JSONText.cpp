#include "app/values/JSONText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at `index`, or 0.
size_t sequenceLength(std::string_view text, size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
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
  if (index + length > text.size()) return 0;
  for (size_t offset = 1; offset < length; ++offset) {
    const auto byte = static_cast<unsigned char>(text[index + offset]);
    if (byte < (offset == 1 ? low : 0x80) || byte > (offset == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

}  // namespace

std::string jsonQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (size_t index = 0; index < text.size();) {
    const char character = text[index];
    switch (character) {
      case '"':
        quoted += "\\\"";
        ++index;
        continue;
      case '\\':
        quoted += "\\\\";
        ++index;
        continue;
      case '\n':
        quoted += "\\n";
        ++index;
        continue;
      case '\r':
        quoted += "\\r";
        ++index;
        continue;
      case '\t':
        quoted += "\\t";
        ++index;
        continue;
      default:
        break;
    }
    if (static_cast<unsigned char>(character) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character));
      quoted += escape;
      ++index;
      continue;
    }
    const size_t length = sequenceLength(text, index);
    if (length == 0) {
      quoted += "\\ufffd";
      ++index;
      continue;
    }
    quoted.append(text.substr(index, length));
    index += length;
  }
  return quoted + "\"";
}

std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}
