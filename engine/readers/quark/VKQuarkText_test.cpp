// Glyph names, picture bytes and 8-bit names of QuarkXPress files.

#include "engine/readers/quark/VKQuarkText.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkDocument.h"

namespace {

TEST(VKQuarkTextTest, GlyphNames) {
  struct Case {
    const char *name;
    int found;
    uint16_t unit;
  };
  // The rows cover each step of the name chain and its refusals: bad hex digits, a lone surrogate
  // and a value past U+10FFFF must all report not found with a zero unit.
  const Case cases[] = {
      {"uni0041", 1, 0x41},
      {"u1F600", 1, 0xD83D},
      {"uniXYZ", 0, 0},
      {"A.sc", 1, 0x41},
      {"MT12", 1, 12},
      {"space", 1, 0x20},
      {"f_i", 1, 0xFB01},
      {"", 0, 0},
      {"a_.alt", 1, 0x61},
      {"zzz", 0, 0},
      {"uD800", 0, 0},
      {"u110000", 0, 0},
      // The first table before the glyph list: ".notdef" is no space there.
      {".notdef", 1, 0},
      {"g1", 1, 0x20},
      {"g6942", 1, 0x0905},
      {"g38324", 1, 0x9F9D},
  };
  for (const Case &c : cases) {
    // Filled with 9 so that a look-up that fails without clearing the units shows up in the second
    // check.
    uint16_t units[4] = {9, 9, 9, 9};
    EXPECT_EQ(VKQuarkGlyphNameToUnicode(c.name, units), c.found) << c.name;
    EXPECT_EQ(units[0], c.unit) << c.name;
  }
  uint16_t units[4];
  ASSERT_EQ(VKQuarkGlyphNameToUnicode("u1F600", units), 1);
  EXPECT_EQ(units[1], 0xDE00) << "the pair's low half";
  // One name may stand for several units, here a letter and a vowel point, so the whole row has to
  // be copied and not just its first unit.
  ASSERT_EQ(VKQuarkGlyphNameToUnicode("dalethatafpatah", units), 1);
  EXPECT_EQ(units[0], 0x05D3);
  EXPECT_EQ(units[1], 0x05B2);

  EXPECT_EQ(VKQuarkGlyphNumberFromName("gid42"), 42);
  EXPECT_EQ(VKQuarkGlyphNumberFromName("cid7"), 7);
  EXPECT_EQ(VKQuarkGlyphNumberFromName("s12"), 12);
  EXPECT_EQ(VKQuarkGlyphNumberFromName("gid4x"), 0);
  EXPECT_EQ(VKQuarkGlyphNumberFromName("space"), 0);
  EXPECT_EQ(VKQuarkIsBlankGlyphName("uni200A"), 1);
  EXPECT_EQ(VKQuarkIsBlankGlyphName("uni200D"), 0);
}

TEST(VKQuarkTextTest, ByteCodes) {
  // The same code under both byte-order marks: 0x4949 is "II" and takes the Windows-1252 route,
  // 0x4D4D is "MM" and is read as Mac OS Roman.
  EXPECT_EQ(VKQuarkPictByteToUnicode(0x80, 0x4949), 0x20AC);
  EXPECT_EQ(VKQuarkPictByteToUnicode(0x80, 0x4D4D), 0x00C4);
  EXPECT_EQ(VKQuarkPictByteToUnicode(145, 0x4D4D), 0x2018);
  EXPECT_EQ(VKQuarkPictByteToUnicode(165, 0x4949), 0x2022);
  EXPECT_EQ(VKQuarkPictByteToUnicode(0x41, 0x4D4D), 0);
  EXPECT_EQ(VKQuarkPictByteToUnicode(0xFFFD, 0x4D4D), 0);
  EXPECT_EQ(VKMacRomanCodeForUnicode(0x4E00), 0x7E);
  EXPECT_EQ(VKMacRomanCodeForUnicode(0x41), 0x41);
  // U+2020 stands at index 0x20 of the upper half, hence 0xA0.
  EXPECT_EQ(VKMacRomanCodeForUnicode(0x2020), 0xA0);
  EXPECT_EQ(VKMacRomanCodeForUnicode(0xFF), 0xD8);  // "ÿ" is a Mac OS Roman character
}

// The Windows-1252 to Mac OS Roman bytes, derived from the shared tables,
// against the published byte table.
TEST(VKQuarkTextTest, WindowsBytesToMacRoman) {
  const uint8_t expected[128] = {
      0xdb, 0xb0, 0xe2, 0xc4, 0xe3, 0xc9, 0xa0, 0xe0, 0xf6, 0xe4, 0xff, 0xdc, 0xce, 0xb2, 0xb3,
      0xb7, 0xb8, 0xd4, 0xd5, 0xd2, 0xd3, 0xa5, 0xd0, 0xd1, 0xf7, 0xaa, 0xb9, 0xdd, 0xcf, 0xba,
      0xbd, 0xd9, 0xca, 0xc1, 0xa2, 0xa3, 0xad, 0xb4, 0xf5, 0xa4, 0xac, 0xa9, 0xbb, 0xc7, 0xc2,
      0x2d, 0xa8, 0xf8, 0xa1, 0xb1, 0xc5, 0xc6, 0xab, 0xb5, 0xa6, 0xe1, 0xfc, 0xd7, 0xbc, 0xc8,
      0xda, 0xde, 0xdf, 0xc0, 0xcb, 0xe7, 0xe5, 0xcc, 0x80, 0x81, 0xae, 0x82, 0xe9, 0x83, 0xe6,
      0xe8, 0xed, 0xea, 0xeb, 0xec, 0xf0, 0x84, 0xf1, 0xee, 0xef, 0xcd, 0x85, 0xf9, 0xaf, 0xf4,
      0xf2, 0xf3, 0x86, 0xfa, 0xfb, 0xa7, 0x88, 0x87, 0x89, 0x8b, 0x8a, 0x8c, 0xbe, 0x8d, 0x8f,
      0x8e, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95, 0xb6, 0x96, 0x98, 0x97, 0x99, 0x9b, 0x9a, 0xd6,
      0xbf, 0x9d, 0x9c, 0x9e, 0x9f, 0xfd, 0xfe, 0xd8};
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(VKWinAnsiToMacRoman(static_cast<uint8_t>(byte)), expected[byte - 0x80])
        << std::hex << byte;
  }
  EXPECT_EQ(VKWinAnsiToMacRoman('A'), 'A');
}

TEST(VKQuarkTextTest, NamesWithoutAnEncodingMapBytes) {
  auto document =
      VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, nullptr));
  // Both arrays spell "café": é is 0x8E in Mac OS Roman and 0xE9 in Windows-1252, so the two
  // results must be the same UTF-8.
  const uint8_t macBytes[] = {'c', 'a', 'f', 0x8E};
  const uint8_t windowsBytes[] = {'c', 'a', 'f', 0xE9};
  // No file is open, so there is no file manager and the document's own byte order decides.
  document->byteOrder = 0x4D4D;
  auto mac = VKRef<VKString>::adopt(VKQuarkTextToString(document.get(), macBytes, 4, 0));
  EXPECT_STREQ(mac->cString(), "caf\xC3\xA9");
  document->byteOrder = 0x4949;
  auto windows = VKRef<VKString>::adopt(VKQuarkTextToString(document.get(), windowsBytes, 4, 0));
  EXPECT_STREQ(windows->cString(), "caf\xC3\xA9");
  // An encoding converts through the platform; nothing gives an empty name.
  auto encoded = VKRef<VKString>::adopt(VKQuarkTextToString(document.get(), macBytes, 4, 0x500));
  // 0x500 is Windows Latin 1, where 0x8E is "Ž". The byte mapping would turn the same byte into
  // 0xB3 and another character, so this result shows that the encoding was used.
  EXPECT_STREQ(encoded->cString(), "caf\xC5\xBD");
  // A null pointer with no length must still give a string object, only an empty one.
  auto empty = VKRef<VKString>::adopt(VKQuarkTextToString(document.get(), nullptr, 0, 0));
  EXPECT_EQ(empty->length(), 0);
  document->releaseDocumentData();
}

}  // namespace
