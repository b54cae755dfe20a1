#include "engine/fonts_colours/glyphs/VKUnicodeFromGlyphName.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(VKUnicodeFromGlyphName, TablesThenNamingRules) {
  struct Case {
    const char *name;
    int32_t result;
    std::array<uint16_t, 2> values;
  };
  const Case cases[] = {
      {"A", 1, {0x41, 0}},         // glyph list
      {"a1", 1, {0x2701, 0}},      // Zapf Dingbats
      {"spider", 1, {0xF021, 0}},  // Webdings
      {"pencil", 1, {0xF021, 0}},  // Wingdings
      {"windowslogo", 1, {0xF0FF, 0}},
      {"peace", 1, {0xF0FF, 0}},  // Webdings' last code
      {"book", 1, {0xF026, 0}},   // Wingdings before Webdings
      {"f_i", 1, {0xFB01, 0}},    // glyph list, before the ligature rule
      {"uni0041", 1, {0x41, 0}},  // hexadecimal
      {"u0041", 1, {0x41, 0}},
      {"uni00410042", 1, {0x42, 0}},  // only the last four digits count
      {"uni0041.sc", 1, {0x41, 0}},   // a "." ends the number
      {"uniXYZ", 0, {0, 0}},
      {"c41", 1, {0x41, 0}},
      {"C41", 0, {0, 0}},        // upper-case C starts no rule
      {"a250", 1, {250, 0}},     // decimal
      {"a250.alt", 0, {0, 0}},   // "." ends the decimal rule with 0; a250 is no glyph name
      {"A.sc", 1, {0x41, 0}},    // suffix rule, base A
      {"f_.alt", 1, {0x66, 0}},  // the "_" before the dot goes
      {"x_y", 1, {0x78, 0x79}},  // ligature rule
      {"MT12", 1, {12, 0}},
      {"MTx", 0, {0, 0}},
      {"?", 1, {0, 0}},  // Zapf Dingbats' empty codes
      {"", 0, {0, 0}},
  };
  for (const Case &entry : cases) {
    uint16_t values[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    EXPECT_EQ(VKUnicodeFromGlyphName(entry.name, values), entry.result) << entry.name;
    if (entry.result == 1) {
      EXPECT_EQ(values[0], entry.values[0]) << entry.name;
      EXPECT_EQ(values[1], entry.values[1]) << entry.name;
    }
  }
}

TEST(VKUnicodeFromGlyphName, OverlongPartsAreNotFound) {
  const std::string name = std::string(2000, 'x') + ".sc";
  uint16_t values[4];
  EXPECT_EQ(VKUnicodeFromGlyphName(name.c_str(), values), 0);
  EXPECT_EQ(values[0], 0);
}

}  // namespace
