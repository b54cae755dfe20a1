/*
 * Finds a family name in a small constant table by exact, case-sensitive match and turns one of
 * the family's codes into a Unicode value by the rule in its row. Both public functions share this
 * lookup, so a name counts as a symbol family when it has a row, even one that gives no values.
 */
#include "engine/fonts_colours/glyphs/VKSymbolFamilies.h"

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"

namespace {

// How a family's codes become Unicode values: an offset added to the code,
// the Symbol code table, or none.
enum class Values { offset, symbolTable, none };

struct SymbolFamily {
  std::string_view name;
  Values values;
  uint32_t offset;
};

constexpr SymbolFamily kSymbolFamilies[] = {
    {"Wingdings", Values::offset, 0xF000u},
    {"Wingdings-Regular", Values::offset, 0xF000u},
    {"Wingdings2", Values::offset, 0xF000u},
    {"Wingdings 2", Values::offset, 0xF000u},
    {"Wingdings3", Values::offset, 0xF000u},
    {"Wingdings 3", Values::offset, 0xF000u},
    {"Webdings", Values::offset, 0xF000u},
    {"Zapf Dingbats", Values::offset, 0x2700u},
    {"ZapfDingbats", Values::offset, 0x2700u},
    {"ZapfDingbatsITC", Values::offset, 0xE000u},
    {"Zapf Dingbats ITC by BT", Values::offset, 0xE000u},
    {"Zapfino", Values::none, 0},
    {"Symbol", Values::symbolTable, 0},
    {"SymbolMT", Values::symbolTable, 0},
};

const SymbolFamily *findFamily(std::string_view familyName) {
  for (const SymbolFamily &family : kSymbolFamilies)
    if (family.name == familyName) return &family;
  return nullptr;
}

}  // namespace

bool VKIsSymbolFamilyName(std::string_view familyName) { return findFamily(familyName) != nullptr; }

uint32_t VKSymbolFamilyUnicode(std::string_view familyName, uint32_t code) {
  // The range test also bounds the table index below: code is at most 255 and the Symbol table has
  // 256 rows.
  if (code < 33 || code > 255) return 0;
  const SymbolFamily *family = findFamily(familyName);
  if (family == nullptr) return 0;
  switch (family->values) {
    case Values::offset:
      // Wingdings 'y' is 0x79, so 0xF000 + 0x79 gives 0xF079.
      return code + family->offset;
    case Values::symbolTable: {
      // 256 rows indexed by code.
      const VKPDFGlyphNameRow *table = VKPDFSymbolCodeOrderTable();
      return table != nullptr ? table[code].units[0] : 0;
    }
    case Values::none:
      break;
  }
  return 0;
}
