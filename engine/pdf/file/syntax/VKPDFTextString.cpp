#include "engine/pdf/file/syntax/VKPDFTextString.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/io/VKForeignPaths.h"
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
    // The digits are read as octal: for the escapes 200 ... 377 that is the
    // code 128 ... 255 a table of their octal spellings would give, and any
    // other escape is read as octal anyway. Reading stops at a unit that is
    // no octal digit.
    uint32_t value = 0;
    for (int digit = 0; digit < 3 && escape[digit] >= '0' && escape[digit] <= '7'; ++digit) {
      value = value * 8 + (escape[digit] - '0');
    }
    if (value != 0) result[count++] = static_cast<char16_t>(value);
  }
  setUnits(text, result, count);
}

// File-name units for the codes 128 ... 255: Windows-1252, with 0x8E and
// 0x9E kept, 0x9F as U+00FF and 0xA0 as a space.
constexpr char16_t kWindowsCodePage[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x00FF};

char16_t windowsCodePageUnit(char16_t unit) {
  if (unit >= 0x80 && unit < 0xA0) return kWindowsCodePage[unit - 0x80];
  if (unit == 0xA0) return ' ';
  return unit;
}

// "<XXXX>" at index spelling a value of 256 or more; 0 otherwise.
char16_t hexEscapeAt(const VKUniStr1024 *path, uint32_t index) {
  if (index + 6 > path->count || path->units[index] != '<' || path->units[index + 5] != '>')
    return 0;
  VKUniStr1024 digits;
  digits.count = 4;
  for (uint32_t digit = 0; digit < 4; ++digit) {
    if (hexDigit(path->units[index + 1 + digit]) < 0) return 0;
    digits.units[digit] = path->units[index + 1 + digit];
  }
  digits.units[4] = 0;
  uint16_t value = 0;
  VKPDFHexUnitsValue(&digits, &value);
  return value >= 256 ? static_cast<char16_t>(value) : 0;
}

}  // namespace

bool VKPDFDecodeFileName(VKUniStr1024 *path) {
  char16_t units[kVKUniStrMaxLength + 1];
  uint32_t count = 0;
  for (uint32_t index = 0; index < path->count; ++index) {
    const char16_t escaped = hexEscapeAt(path, index);
    if (escaped != 0) {
      units[count++] = escaped;
      index += 5;
    } else {
      units[count++] = windowsCodePageUnit(path->units[index]);
    }
  }
  setUnits(path, units, count);
  // Only a colon-separated path is an HFS path: a file specification
  // separates its components with "/" (a DOS path with "\\"), and those are
  // kept as they are.
  for (uint32_t index = 0; index < path->count; ++index) {
    if (path->units[index] == u'/' || path->units[index] == u'\\') return false;
  }
  return VKUniStrHFSToPOSIXPath(path);
}

uint64_t VKPDFParseDate(const char *text) {
  size_t length = strlen(text);
  if (length < 14) return 0;
  if ((text[0] == 'D' || text[0] == 'd') && text[1] == ':') {
    if (length < 16) return 0;
    text += 2;
    length -= 2;
  }
  char iso[64];
  if (text[2] == '/') {
    // MM/DD/YYYY HH:mm:ss; a shorter text lacks part of the time and would
    // be read past its end.
    if (length < 19) return 0;
    snprintf(iso, sizeof iso, "%.4s-%.2s-%.2sT%.2s:%.2s:%.2s", text + 6, text, text + 3, text + 11,
             text + 14, text + 17);
    return VKFileTimeFromISO8601(iso, false);
  }
  snprintf(iso, sizeof iso, "%.4s-%.2s-%.2sT%.2s:%.2s:%.2s", text, text + 4, text + 6, text + 8,
           text + 10, text + 12);
  size_t used = strlen(iso);
  for (const char *zone = text + 14; *zone != 0 && used + 1 < sizeof iso; ++zone) {
    if (*zone == '\'') {
      if (zone[1] == 0) break;
      iso[used++] = ':';
    } else if (*zone == 'Z' && zone[1] != 0) {
      // A "Z" before an offset stands for its sign; a final "Z" is UTC and
      // stays, since a lone "-" would make the date unreadable.
      iso[used++] = '-';
    } else {
      iso[used++] = *zone;
    }
  }
  iso[used] = 0;
  return VKFileTimeFromISO8601(iso, length > 14);
}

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
