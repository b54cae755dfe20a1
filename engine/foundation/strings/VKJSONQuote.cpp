/*
 * Builds the quoted JSON literal in one pass over the bytes, choosing an escape or the byte itself
 * for each.
 */
#include "engine/foundation/strings/VKJSONQuote.h"

std::string VKJSONQuoted(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char character : text) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative and pass for a control byte
    // below 0x20.
    const auto byte = static_cast<unsigned char>(character);
    switch (character) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHexDigits[byte >> 4];
          out += kHexDigits[byte & 0xF];
        } else {
          out += character;
        }
    }
  }
  out += '"';
  return out;
}
