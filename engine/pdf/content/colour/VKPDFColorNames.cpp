/*
 * Turns the name token the lexer left in the context into Unicode text. The escapes are decoded to
 * raw bytes first and the encoding is chosen for the whole name afterwards, because one character
 * may be spread over several escapes: #C3#A9 is a single é.
 */
#include "engine/pdf/content/colour/VKPDFColorNames.h"

#include <string>

#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

int32_t hexDigit(char16_t unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  return -1;
}

// Checks lead bytes and the continuation bytes they call for. A lone 0xE9, é in Latin-1, announces
// three bytes and fails when they don't follow; empty input passes.
bool isUTF8(const std::string &bytes) {
  size_t index = 0;
  while (index < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[index]);
    const size_t length = lead < 0x80         ? 1
                          : (lead >> 5) == 6  ? 2
                          : (lead >> 4) == 14 ? 3
                          : (lead >> 3) == 30 ? 4
                                              : 0;
    if (length == 0 || index + length > bytes.size()) return false;
    for (size_t next = 1; next < length; ++next) {
      if ((static_cast<uint8_t>(bytes[index + next]) >> 6) != 2) return false;
    }
    index += length;
  }
  return true;
}

}  // namespace

void VKPDFTokenName(const VKPDFContext *context, VKUniStr64 *name) {
  const VKUniStr1024 &token = context->token;
  std::string bytes;
  uint32_t index = (token.count > 0 && token.units[0] == '/') ? 1 : 0;
  while (index < token.count) {
    const char16_t unit = token.units[index];
    // A # without two hex digits after it inside the token is kept as an ordinary character.
    if (unit == '#' && index + 2 < token.count && hexDigit(token.units[index + 1]) >= 0 &&
        hexDigit(token.units[index + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hexDigit(token.units[index + 1]) * 16 +
                                        hexDigit(token.units[index + 2])));
      index += 3;
      continue;
    }
    bytes.push_back(static_cast<char>(unit & 0xFF));
    ++index;
  }
  VKUniStr1024 record;
  if (isUTF8(bytes)) {
    VKUTF8ToUniStr(bytes.c_str(), &record);
  } else {
    // Appending starts from the count, so it must be zero first.
    record.count = 0;
    for (char byte : bytes)
      VKUniStrAppendChar(&record, static_cast<char16_t>(static_cast<uint8_t>(byte)));
  }
  VKUniStr64Copy(name, &record);
}
