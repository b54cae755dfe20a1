/*
 * Converts between length-prefixed and 0-terminated strings inside one buffer, with memmove
 * because the two forms overlap.
 */
#include "engine/foundation/strings/VKPString.h"

#include <cstring>

void VKPStrCopy(unsigned char *destination, const unsigned char *source) {
  std::memmove(destination, source, source[0] + 1u);
}

void VKPStrToCStr(unsigned char *text) {
  // Read before the move, which overwrites the length byte.
  unsigned length = text[0];
  std::memmove(text, text + 1, length);
  text[length] = 0;
}

void VKCStrToPStr(char *text) {
  size_t length = std::strlen(text);
  std::memmove(text + 1, text, length);
  text[0] = static_cast<char>(length & 0xFF);
}
