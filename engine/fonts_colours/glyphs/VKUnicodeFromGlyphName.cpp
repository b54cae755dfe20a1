#include "engine/fonts_colours/glyphs/VKUnicodeFromGlyphName.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"

namespace {

// Parts of names are looked at through a buffer of this many bytes, the
// terminating 0 included; a longer part is not found.
constexpr size_t kWorkingBuffer = 1024;

// The Wingdings 2 and Wingdings 3 name tables: no installed data holds
// their glyph names, so these names fall through to the naming rules.
constexpr VKPDFGlyphNameRow kEmptyTable[] = {{"", {0, 0, 0, 0}}};

const VKPDFGlyphNameRow *findIn(const VKPDFGlyphNameRow *table, std::string_view name) {
  if (name.size() >= kWorkingBuffer) return nullptr;
  for (const VKPDFGlyphNameRow *row = table; row->name[0] != '\0'; ++row) {
    if (name == row->name) return row;
  }
  return nullptr;
}

bool copyRow(const VKPDFGlyphNameRow *row, uint16_t values[4]) {
  if (row == nullptr) return false;
  std::memcpy(values, row->units, 4 * sizeof(uint16_t));
  return true;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// "uniXXXX", "uXXXX", "cXX": the last four hexadecimal digits, a "." ends
// the number; 0 for any other character.
uint16_t hexNumber(std::string_view name) {
  size_t start = 1;
  if (name.size() >= 3 && (name[1] == 'n' || name[1] == 'N') &&
      (name[2] == 'i' || name[2] == 'I')) {
    start = 3;
  }
  uint16_t value = 0;
  for (size_t index = start; index < name.size(); ++index) {
    const char c = name[index];
    if (c == '.') break;
    if (!isHexDigit(c)) return 0;
    value = static_cast<uint16_t>(value * 16 + hexValue(c));
  }
  return value;
}

uint16_t decimalNumber(std::string_view digits) {
  uint16_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
  }
  return value;
}

}  // namespace

int32_t VKUnicodeFromGlyphName(const char *glyphName, uint16_t values[4]) {
  std::memset(values, 0, 4 * sizeof(uint16_t));
  if (glyphName == nullptr || glyphName[0] == '\0') return 0;
  const std::string_view name(glyphName);
  const VKPDFGlyphNameRow *tables[] = {VKPDFGlyphListTable(),
                                       VKPDFSymbolCodeOrderTable(),
                                       VKPDFWingdingsNameTable(),
                                       kEmptyTable,
                                       kEmptyTable,
                                       VKPDFWebdingsNameTable(),
                                       VKPDFDingbatsCodeOrderTable(),
                                       VKPDFDingbatsCodeOrderTable()};
  for (const VKPDFGlyphNameRow *table : tables) {
    if (copyRow(findIn(table, name), values)) return 1;
  }
  const VKPDFGlyphNameRow *standard = VKPDFGlyphListTable();
  // Hexadecimal rule.
  if (name[0] == 'u' || name[0] == 'U' ||
      (name[0] == 'c' && name.size() > 1 && isHexDigit(name[1]))) {
    if (const uint16_t value = hexNumber(name); value != 0) {
      values[0] = value;
      return 1;
    }
  }
  // Decimal rule.
  if (name[0] == 'a' || name[0] == 'A') {
    if (const uint16_t value = decimalNumber(name.substr(1)); value != 0) {
      values[0] = value;
      return 1;
    }
  }
  // Suffix rule: the base before the first ".", then the suffix.
  if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
    std::string_view base = name.substr(0, dot);
    if (!base.empty() && base.back() == '_') base.remove_suffix(1);
    if (copyRow(findIn(standard, base), values)) return 1;
    if (copyRow(findIn(standard, name.substr(dot + 1)), values)) return 1;
  }
  // Ligature rule: two names joined by the first "_".
  if (const size_t joint = name.find('_'); joint != std::string_view::npos) {
    const VKPDFGlyphNameRow *first = findIn(standard, name.substr(0, joint));
    const VKPDFGlyphNameRow *second = findIn(standard, name.substr(joint + 1));
    if (first != nullptr && second != nullptr) {
      copyRow(first, values);
      values[1] = second->units[0];
      return 1;
    }
    std::memset(values, 0, 4 * sizeof(uint16_t));
  }
  // "MT" with decimal digits.
  if (name.size() > 2 && name[0] == 'M' && name[1] == 'T' && name[2] >= '0' && name[2] <= '9') {
    uint16_t value = 0;
    for (size_t index = 2; index < name.size() && name[index] >= '0' && name[index] <= '9';
         ++index) {
      value = static_cast<uint16_t>(value * 10 + (name[index] - '0'));
    }
    values[0] = value;
    return 1;
  }
  return 0;
}
