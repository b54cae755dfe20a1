#include "engine/fonts_colours/glyphs/VKSymbolFamilies.h"

#include <gtest/gtest.h>

namespace {

TEST(VKSymbolFamilies, ValuesByFamilyAndCode) {
  EXPECT_EQ(VKSymbolFamilyUnicode("Wingdings", 'y'), 0xF079u);
  EXPECT_EQ(VKSymbolFamilyUnicode("Webdings", 33), 0xF021u);
  EXPECT_EQ(VKSymbolFamilyUnicode("ZapfDingbats", 33), 0x2721u);
  EXPECT_EQ(VKSymbolFamilyUnicode("Zapf Dingbats ITC by BT", 255), 0xE0FFu);
  EXPECT_EQ(VKSymbolFamilyUnicode("SymbolMT", 'a'), 0x03B1u);
  // Codes outside 33 ... 255, a symbol family without values and a family
  // that is no symbol font give none.
  EXPECT_EQ(VKSymbolFamilyUnicode("Wingdings", 32), 0u);
  EXPECT_EQ(VKSymbolFamilyUnicode("Symbol", 256), 0u);
  EXPECT_EQ(VKSymbolFamilyUnicode("Zapfino", 'a'), 0u);
  EXPECT_EQ(VKSymbolFamilyUnicode("wingdings", 'y'), 0u);
  EXPECT_TRUE(VKIsSymbolFamilyName("Zapfino"));
  EXPECT_FALSE(VKIsSymbolFamilyName("Symbol Neu"));
}

}  // namespace
