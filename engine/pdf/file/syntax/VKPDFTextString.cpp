#include "engine/pdf/file/syntax/VKPDFTextString.h"

#include <cstring>

#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

int32_t hexDigit(char16_t unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  return -1;
}

bool isDigit(char16_t unit) { return unit >= '0' && unit <= '9'; }

void setUnits(VKUniStr1024 *text, const char16_t *units, uint32_t count) {
  VKUniStrSetChars(text, units, count);
}

// The bytes that the hex digit pairs between the brackets spell.
void replaceHexBrackets(VKUniStr1024 *text) {
  char16_t bytes[kVKUniStrMaxLength + 1];
  uint32_t count = 0;
  int32_t high = -1;
  for (uint32_t index = 1; index + 1 < text->count; ++index) {
    const int32_t digit = hexDigit(text->units[index]);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes[count++] = static_cast<char16_t>(high * 16 + digit);
      high = -1;
    }
  }
  if (high >= 0) bytes[count++] = static_cast<char16_t>(high * 16);
  setUnits(text, bytes, count);
}

// Backslash escapes of a text value.
void resolveEscapes(VKUniStr1024 *text) {
  char16_t result[kVKUniStrMaxLength + 1];
  uint32_t count = 0;
  uint32_t index = 0;
  while (index < text->count) {
    const char16_t unit = text->units[index];
    if (unit != '\\' || index + 3 >= text->count) {
      result[count++] = unit;
      ++index;
      continue;
    }
    const char16_t *escape = &text->units[index + 1];
    if (!isDigit(escape[0]) && !isDigit(escape[1]) && !isDigit(escape[2])) {
      // A plain escape: the backslash goes, the character stays.
      ++index;
      continue;
    }
    index += 4;
    if (escape[0] == '0' && escape[1] == '0' && escape[2] == '0') continue;
    uint32_t value = 0;
    for (int digit = 0; digit < 3 && escape[digit] >= '0' && escape[digit] <= '7'; ++digit) {
      value = value * 8 + (escape[digit] - '0');
    }
    if (value != 0) result[count++] = static_cast<char16_t>(value);
  }
  setUnits(text, result, count);
}

}  // namespace

void VKPDFConvertTokenText(VKPDFContext *context) {
  VKUniStr1024 &text = context->token;
  if (text.count <= 1) return;
  if (text.count >= 3 && text.units[0] == 0xEF && text.units[1] == 0xBB && text.units[2] == 0xBF) {
    char bytes[kVKUniStrMaxLength + 1];
    uint32_t length = 0;
    for (uint32_t index = 3; index < text.count; ++index) {
      bytes[length++] = static_cast<char>(text.units[index] & 0xFF);
    }
    bytes[length] = 0;
    VKUTF8ToUniStr(bytes, &text);
  }
  if (text.count < 2) return;
  const bool bigEndian = text.units[0] == 0xFE && text.units[1] == 0xFF;
  const bool littleEndian = text.units[0] == 0xFF && text.units[1] == 0xFE;
  if (!bigEndian && !littleEndian) return;
  char16_t units[kVKUniStrMaxLength / 2 + 1];
  uint32_t count = 0;
  for (uint32_t index = 2; index + 1 < text.count; index += 2) {
    const uint32_t first = text.units[index] & 0xFF;
    const uint32_t second = text.units[index + 1] & 0xFF;
    units[count++] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  setUnits(&text, units, count);
}

void VKPDFCleanTextValue(VKPDFContext *context) {
  VKUniStr1024 &text = context->token;
  if (text.count == 0) return;
  if (text.count >= 2 && text.units[0] == '<' && text.units[text.count - 1] == '>') {
    replaceHexBrackets(&text);
  }
  if (text.count >= 2 && text.units[0] == '(' && text.units[text.count - 1] == ')') {
    char16_t inner[kVKUniStrMaxLength + 1];
    memcpy(inner, &text.units[1], (text.count - 2) * sizeof(char16_t));
    setUnits(&text, inner, text.count - 2);
  }
  VKPDFConvertTokenText(context);
  resolveEscapes(&text);
}

void VKPDFHexUnitsValue(const VKUniStr1024 *text, uint16_t *value) {
  uint32_t result = 0;
  for (uint32_t index = 0; index < text->count; ++index) {
    const int32_t digit = hexDigit(text->units[index]);
    if (digit < 0) break;
    result = (result * 16 + static_cast<uint32_t>(digit)) & 0xFFFF;
  }
  *value = static_cast<uint16_t>(result);
}
