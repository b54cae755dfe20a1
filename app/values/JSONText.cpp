/*
 * Writes strings and numbers as JSON text. The string walk escapes what JSON does not allow inside
 * quotes and copies whole UTF-8 sequences unchanged.
 */
#include "app/values/JSONText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/UTF8.h"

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
      // The six characters and the terminator fit in eight bytes; byte 0x01 comes out with the
      // digits 0001.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character));
      quoted += escape;
      ++index;
      continue;
    }
    const size_t length = ardix::platform::UTF8SequenceLength(text, index);
    if (length == 0) {
      quoted += "\\ufffd";
      // Moving on by a single byte lets a valid sequence right after the bad byte still be copied.
      ++index;
      continue;
    }
    quoted.append(text.substr(index, length));
    index += length;
  }
  return quoted + "\"";
}

std::string jsonNumber(double value) {
  // JSON has no number for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}
