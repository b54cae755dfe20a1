#include "engine/fonts_colours/glyphs/VKSymbolFamilies.h"

#include <array>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"

namespace {

constexpr std::array<std::string_view, 14> kSymbolFamilyNames = {"Wingdings",
                                                                 "Wingdings-Regular",
                                                                 "Wingdings2",
                                                                 "Wingdings 2",
                                                                 "Wingdings3",
                                                                 "Wingdings 3",
                                                                 "Webdings",
                                                                 "Zapf Dingbats",
                                                                 "ZapfDingbats",
                                                                 "ZapfDingbatsITC",
                                                                 "Zapf Dingbats ITC by BT",
                                                                 "Zapfino",
                                                                 "Symbol",
                                                                 "SymbolMT"};

bool isWingdings(std::string_view name) {
  return name == "Wingdings" || name == "Wingdings-Regular" || name == "Wingdings2" ||
         name == "Wingdings 2" || name == "Wingdings3" || name == "Wingdings 3" ||
         name == "Webdings";
}

}  // namespace

bool VKIsSymbolFamilyName(std::string_view familyName) {
  for (std::string_view name : kSymbolFamilyNames)
    if (name == familyName) return true;
  return false;
}

uint32_t VKSymbolFamilyUnicode(std::string_view familyName, uint32_t code) {
  if (code < 33 || code > 255) return 0;
  if (isWingdings(familyName)) return code + 0xF000u;
  if (familyName == "Zapf Dingbats" || familyName == "ZapfDingbats") return code + 0x2700u;
  if (familyName == "ZapfDingbatsITC" || familyName == "Zapf Dingbats ITC by BT")
    return code + 0xE000u;
  if (familyName == "Symbol" || familyName == "SymbolMT") {
    const VKPDFGlyphNameRow *table = VKPDFSymbolCodeOrderTable();
    if (table != nullptr) return table[code].units[0];
  }
  return 0;
}
