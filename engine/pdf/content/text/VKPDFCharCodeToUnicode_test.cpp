#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFToUnicodeCMap.h"

namespace {

// A font record built in the test, released with it.
struct TestFont {
  explicit TestFont(const char *encoding = "") {
    VKPDFFontInit(font.get());
    VKPDFSetFontText(font->encodingName, kVKPDFFontTextSize, encoding);
  }
  ~TestFont() { VKPDFFontRelease(font.get()); }
  VKPDFFont *operator->() const { return font.get(); }
  VKPDFFont *get() const { return font.get(); }

  void name(uint16_t code, const char *glyphName) {
    VKPDFSetFontText(font->codeTable[code].glyphName, kVKPDFFontTextSize, glyphName);
  }
  void map(uint16_t code, std::vector<uint16_t> units) {
    if (font->toUnicodeChars == nullptr) {
      font->toUnicodeChars = new VKData(sizeof(VKPDFToUnicodeChar), 0, 4, 4, true);
    }
    auto *entry = static_cast<VKPDFToUnicodeChar *>(font->toUnicodeChars->appendElements(1, true));
    entry->code = code;
    for (size_t index = 0; index < units.size() && index < 4; ++index) {
      entry->unicode.units[index] = units[index];
    }
    font->stateFlags |= kVKPDFFontHasToUnicode;
  }
  void mapRange(int32_t first, int32_t last, std::vector<uint16_t> start) {
    if (font->toUnicodeRanges == nullptr) {
      font->toUnicodeRanges = new VKData(sizeof(VKPDFToUnicodeRange), 0, 4, 4, true);
    }
    auto *range =
        static_cast<VKPDFToUnicodeRange *>(font->toUnicodeRanges->appendElements(1, true));
    range->first = first;
    range->last = last;
    for (size_t index = 0; index < start.size() && index < 4; ++index) {
      range->unicode.units[index] = start[index];
    }
    font->stateFlags |= kVKPDFFontHasToUnicode;
  }

  std::unique_ptr<VKPDFFont> font = std::make_unique<VKPDFFont>();
};

std::vector<uint16_t> unitsOf(const VKPDFUnicodeValue &value) {
  std::vector<uint16_t> units(value.units, value.units + 4);
  while (!units.empty() && units.back() == 0) units.pop_back();
  return units;
}

std::vector<uint16_t> mapped(const TestFont &font, uint16_t code, bool expected) {
  VKPDFUnicodeValue value = {};
  EXPECT_EQ(VKPDFCharCodeToUnicode(nullptr, font.get(), code, &value), expected) << code;
  return unitsOf(value);
}

using Units = std::vector<uint16_t>;

// The ToUnicode look-up of every two-byte code: whether it found an entry,
// and the units it gave.
std::vector<std::pair<bool, Units>> lookUpEveryCode(const TestFont &font) {
  std::vector<std::pair<bool, Units>> values;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    VKPDFUnicodeValue value = {};
    const bool found = VKPDFToUnicodeLookup(font.get(), static_cast<uint16_t>(code), &value);
    values.emplace_back(found, unitsOf(value));
  }
  return values;
}

TEST(VKPDFCharCodeToUnicode, SimpleFontsFollowTheirEncodingFirst) {
  TestFont winAnsi("WinAnsiEncoding");
  winAnsi.map(0x93, {0x58});
  EXPECT_EQ(mapped(winAnsi, 0x93, true), Units{0x201C});

  TestFont differences("WinAnsiEncoding");
  differences.name(0x41, "eacute");
  EXPECT_EQ(mapped(differences, 0x41, true), Units{0xE9});

  TestFont standard("StandardEncoding");
  standard.name(0x41, "nosuchglyphzz");
  standard.map(0x41, {0x58});
  EXPECT_EQ(mapped(standard, 0x41, true), Units{0x58});

  // Codes WinAnsiEncoding leaves unused show the bullet, unless the font's
  // own map names them.
  for (uint16_t unused : {129, 141, 143, 144, 157}) {
    EXPECT_EQ(mapped(winAnsi, unused, true), Units{0x2022});
  }
  winAnsi.map(0x81, {0x2605});
  EXPECT_EQ(mapped(winAnsi, 0x81, true), Units{0x2605});
  EXPECT_EQ(mapped(standard, 0x81, false), Units{0x3F});

  TestFont plain;
  EXPECT_EQ(mapped(plain, 0x41, true), Units{0x41});
  EXPECT_EQ(mapped(plain, 0, true), Units{0x20});
  EXPECT_EQ(mapped(plain, 7, false), Units{0x3F});
  EXPECT_EQ(mapped(plain, 0x41, true), Units{0x41});
  VKPDFUnicodeValue value = {};
  EXPECT_FALSE(VKPDFCharCodeToUnicode(nullptr, nullptr, 0x41, &value));
}

TEST(VKPDFCharCodeToUnicode, StandardEncodingStandsInOnlyForCodesNobodyNamed) {
  // /Differences names glyphs no table knows: the code's StandardEncoding
  // letter is the best guess, unless the font numbers its glyphs from the
  // control codes on, when it would be another glyph's.
  TestFont unknownName;
  unknownName->encodingBits |= kVKPDFEncodingDifferences;
  unknownName.name(0x41, "g152");
  EXPECT_EQ(mapped(unknownName, 0x41, true), Units{0x41});
  unknownName.name(2, "g18");
  EXPECT_EQ(mapped(unknownName, 0x41, false), Units{0x3F});
  EXPECT_EQ(mapped(unknownName, 0x42, true), Units{0x42});

  // A CFF program with a custom encoding brings its own codes; one with the
  // standard encoding does not.
  TestFont customCFF;
  customCFF->programFlags |= kVKPDFProgramCFFRead;
  customCFF->programTables.cffEncodingCount = 1;
  EXPECT_EQ(mapped(customCFF, 0x38, false), Units{0x3F});
  TestFont standardCFF;
  standardCFF->programFlags |= kVKPDFProgramCFFRead;
  EXPECT_EQ(mapped(standardCFF, 0x38, true), Units{0x38});

  // A Type 1 program's built-in encoding yields to a /Differences name
  // (in a font numbering its glyphs in order nothing stands in then).
  TestFont builtIn;
  builtIn->programFlags |= kVKPDFProgramOwnEncoding;
  builtIn->programTables.type1Encoding = new VKData(sizeof(VKType1EncodingEntry), 0, 2, 2, true);
  auto *entry = static_cast<VKType1EncodingEntry *>(
      builtIn->programTables.type1Encoding->appendElements(1, true));
  entry->code = 0x38;
  std::strcpy(entry->glyphName, "universal");
  entry->unicode = 0x2200;
  EXPECT_EQ(mapped(builtIn, 0x38, true), Units{0x2200});
  builtIn.name(0x38, "g7");
  builtIn.name(3, "g3");
  EXPECT_EQ(mapped(builtIn, 0x38, false), Units{0x3F});
  // Code 32 left out of the built-in encoding reads as a space only while
  // /Differences gives it no glyph of its own.
  EXPECT_EQ(mapped(builtIn, 0x20, true), Units{0x20});
  builtIn.name(0x20, "g6");
  EXPECT_EQ(mapped(builtIn, 0x20, false), Units{0x3F});
}

TEST(VKPDFCharCodeToUnicode, ToUnicodeValuesAndGlyphNames) {
  TestFont font("Custom");
  font.map(5, {0x41});
  font.name(5, "B");
  EXPECT_EQ(mapped(font, 5, true), Units{0x42});

  font.map(6, {0x66, 0x69});
  EXPECT_EQ(mapped(font, 6, true), (Units{0x66, 0x69}));

  font.map(8, {0xE001});
  EXPECT_EQ(mapped(font, 8, false), Units{0xE001});

  // 0x92 followed by U+2019 collapses to U+2019.
  font.map(9, {0x92, 0x2019});
  EXPECT_EQ(mapped(font, 9, true), Units{0x2019});

  font.map(10, {0x03});
  EXPECT_EQ(mapped(font, 10, true), Units{0x20});

  font.mapRange(0x100, 0x1FF, {0x4E00});
  EXPECT_EQ(mapped(font, 0x102, true), Units{0x4E02});
  font.mapRange(0x200, 0x2FF, {0xD835, 0xDC00});
  EXPECT_EQ(mapped(font, 0x201, true), (Units{0xD835, 0xDC01}));
  EXPECT_EQ(mapped(font, 0x300, false), Units{0x3F});
}

// Overlapping and repeated entries: the first in the map decides, with the
// index as without it, and an index made before more entries came is left
// aside.
TEST(VKPDFCharCodeToUnicode, ToUnicodeIndexKeepsTheFirstEntryOfACode) {
  TestFont font("Custom");
  font.map(0x41, {0x61});
  font.map(0x41, {0x62});
  font.map(0xFFFF, {0x7A});
  font.mapRange(0x40, 0x4F, {0x100});
  font.mapRange(0x30, 0x45, {0x200});       // under the first at 0x40 ... 0x45
  font.mapRange(0x48, 0x48, {0x300});       // wholly under the first
  font.mapRange(0x4A, 0x60, {0x400});       // runs past the first's end
  font.mapRange(0x70, 0x6F, {0x500});       // empty
  font.mapRange(-5, 0x02, {0x600});         // starts before code 0
  font.mapRange(0xFFF0, 0x1FFFF, {0x700});  // ends past the last code
  font.mapRange(0x10, 0x20, {0x800});
  font.mapRange(0x05, 0x12, {0x900});
  const auto scanned = lookUpEveryCode(font);
  EXPECT_EQ(scanned[0x41].second, Units{0x61});
  EXPECT_EQ(scanned[0x44].second, Units{0x104});
  EXPECT_EQ(scanned[0x3F].second, Units{0x20F});
  EXPECT_EQ(scanned[0x50].second, Units{0x406});
  EXPECT_EQ(scanned[0x11].second, Units{0x801});
  EXPECT_EQ(scanned[0x01].second, Units{0x606});
  EXPECT_EQ(scanned[0xFFF1].second, Units{0x701});
  EXPECT_EQ(scanned[0xFFFF].second, Units{0x7A});
  EXPECT_FALSE(scanned[0x70].first);

  VKPDFIndexToUnicode(font.get());
  ASSERT_NE(font->toUnicodeIndex, nullptr);
  const auto indexed = lookUpEveryCode(font);
  for (uint32_t code = 0; code <= 0xFFFF; ++code) ASSERT_EQ(indexed[code], scanned[code]) << code;

  font.map(0x70, {0x71});
  EXPECT_EQ(mapped(font, 0x70, true), Units{0x71});
}

// Codes that lie close together are looked up in one slot a code: the same
// entries answer as without the index, below and above the codes mapped too.
TEST(VKPDFCharCodeToUnicode, ToUnicodeIndexOfCloseCodesAnswersAsTheScan) {
  TestFont font("Custom");
  font.map(0x141, {0x61});
  font.map(0x141, {0x62});
  font.map(0x150, {0x63});
  font.map(0x1F0, {});  // maps to nothing
  font.mapRange(0x140, 0x14F, {0x100});
  font.mapRange(0x130, 0x145, {0x200});
  font.mapRange(0x14A, 0x160, {0x400});
  font.mapRange(0x170, 0x16F, {0x500});  // empty
  font.mapRange(0x1E0, 0x1FF, {0x600});
  const auto scanned = lookUpEveryCode(font);
  EXPECT_EQ(scanned[0x141].second, Units{0x61});
  EXPECT_EQ(scanned[0x142].second, Units{0x102});
  EXPECT_EQ(scanned[0x13F].second, Units{0x20F});
  EXPECT_EQ(scanned[0x150].second, Units{0x63});
  EXPECT_EQ(scanned[0x151].second, Units{0x407});
  EXPECT_FALSE(scanned[0x12F].first);
  EXPECT_FALSE(scanned[0x170].first);
  EXPECT_FALSE(scanned[0x200].first);

  VKPDFIndexToUnicode(font.get());
  ASSERT_NE(font->toUnicodeIndex, nullptr);
  const auto indexed = lookUpEveryCode(font);
  for (uint32_t code = 0; code <= 0xFFFF; ++code) ASSERT_EQ(indexed[code], scanned[code]) << code;
  for (const uint16_t code : {0x0, 0x12F, 0x1F0, 0x1FF, 0x200, 0xFFFF}) {
    const VKPDFToUnicodeEntry entry = VKPDFFindToUnicodeEntry(font.get(), code);
    EXPECT_EQ(entry.charIndex, code == 0x1F0 ? 3 : -1) << code;
    EXPECT_EQ(entry.rangeIndex, code == 0x1FF ? 4 : -1) << code;
  }

  // An entry added after the index is found by the scan.
  font.map(0x10, {0x71});
  EXPECT_EQ(mapped(font, 0x10, true), Units{0x71});
}

TEST(VKPDFCharCodeToUnicode, CJKCollections) {
  TestFont identity("Identity-H");
  identity->characterCollection = kVKPDFCollectionJapan1;
  identity->encodingBits |= kVKPDFEncodingIdentity;
  // CID 843 is hiragana "a" in Adobe-Japan1.
  EXPECT_EQ(mapped(identity, 843, true), Units{0x3042});
  // A CID beyond the BMP.
  EXPECT_EQ(mapped(identity, 7641, true), (Units{0xD863, 0xDCDD}));
  // A CID without a table value whose ToUnicode value is unusable: the CID.
  identity.map(0x3161, {0xE001});
  EXPECT_EQ(mapped(identity, 0x3161, true), Units{0x3161});

  TestFont shiftJIS("90ms-RKSJ-H");
  shiftJIS->characterCollection = kVKPDFCollectionJapan1;
  EXPECT_EQ(mapped(shiftJIS, 0x82A0, true), Units{0x3042});
  EXPECT_EQ(mapped(shiftJIS, 0x41, true), Units{0x41});
  EXPECT_EQ(mapped(shiftJIS, 0xFFFF, false), Units{0x3F});

  TestFont vertical("90ms-RKSJ-V");
  vertical->characterCollection = kVKPDFCollectionJapan1;
  // The V CMap gives the vertical comma, whose character is the vertical
  // presentation form.
  EXPECT_EQ(VKPDFCIDToUnicode(vertical.get(), 0x8141), 0xFE11u);

  TestFont unicode("UniGB-UCS2-H");
  unicode->characterCollection = kVKPDFCollectionGB1;
  EXPECT_EQ(VKPDFCIDToUnicode(unicode.get(), 0x4E2D), 0x4E2Du);

  TestFont korean("KSCms-UHC-H");
  korean->characterCollection = kVKPDFCollectionKorea1;
  EXPECT_EQ(VKPDFCIDToUnicode(korean.get(), 0xB0A1), 0xAC00u);

  TestFont unknown("NoSuchCMap");
  unknown->characterCollection = kVKPDFCollectionCNS1;
  EXPECT_EQ(VKPDFCIDToUnicode(unknown.get(), 0x41), 0u);
  unknown->characterCollection = 9;
  EXPECT_EQ(VKPDFCIDToUnicode(unknown.get(), 0x41), 0u);
}

TEST(VKPDFCharCodeToUnicode, RubyKanaOfIdentityJapaneseFonts) {
  // The pairs: 222, sorted by kana, all in the two CID ranges.
  std::vector<VKPDFKanaPair> pairs;
  for (const VKPDFKanaPair *pair = VKPDFIdentityKanaPairs(); pair->code != 0; ++pair)
    pairs.push_back(*pair);
  ASSERT_EQ(pairs.size(), 222u);
  EXPECT_EQ(pairs[0].unicode, 0x3041);
  EXPECT_EQ(pairs[1].unicode, 0x3041);
  for (const VKPDFKanaPair &pair : pairs) {
    const bool second = pair.code >= 0x402C && pair.code <= 0x403F;
    EXPECT_TRUE(second || (pair.code >= 0x3161 && pair.code <= 0x3244)) << pair.code;
    if (second) {
      EXPECT_TRUE((pair.unicode >= 0x30F7 && pair.unicode <= 0x30FA) ||
                  (pair.unicode >= 0x31F1 && pair.unicode <= 0x31FF))
          << pair.code;
    }
  }

  TestFont identity("Identity-H");
  identity->characterCollection = kVKPDFCollectionJapan1;
  identity->encodingBits |= kVKPDFEncodingIdentity;
  const struct {
    uint16_t code;
    bool found;
    uint16_t unicode;
  } cases[] = {
      {0x317F, true, 0x3041},  // ruby of small hiragana a
      {0x31D5, true, 0x3041},  // ruby of its vertical form
      {0x3180, true, 0x3042},  // ruby of hiragana a
      {0x402C, true, 0x31F1},  // ruby of small katakana si
      {0x403C, true, 0x30F7},  // ruby of katakana va
      {0x3161, true, 0x30FB},  // ruby of the katakana middle dot
      {0x3162, false, 0},      // ruby of a symbol: no kana
      {0x4040, false, 0},      // past the second range
  };
  for (const auto &entry : cases) {
    const Units expected = entry.unicode != 0 ? Units{entry.unicode} : Units{};
    EXPECT_EQ(mapped(identity, entry.code, entry.found), expected) << entry.code;
  }
}

TEST(VKPDFCharCodeToUnicode, AdjustmentsOfSingleByteValues) {
  TestFont plain;
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 146), 0x2019);
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 160), 0x20);
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 0x41), 0);
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 0x2019), 0);
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 0xE9), 0xE9);
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 165), 0x2022);
  EXPECT_EQ(VKPDFAdjustUnicode(nullptr, 165), 0x2022);
  plain->descriptorBits |= kVKPDFDescriptorYen;
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 165), 165);
  plain->descriptorBits |= kVKPDFDescriptorBullet;
  EXPECT_EQ(VKPDFAdjustUnicode(plain.get(), 165), 0x2022);

  TestFont winAnsi("WinAnsiEncoding");
  EXPECT_EQ(VKPDFAdjustUnicode(winAnsi.get(), 0x80), 0x20AC);
  EXPECT_EQ(VKPDFAdjustUnicode(winAnsi.get(), 0x81), 0x81);
  EXPECT_EQ(VKPDFAdjustUnicode(winAnsi.get(), 0xE9), 0xE9);
}

// The base encoding is the standard encoding of exactly the name: a name
// that only starts like one, or differs in case, is no standard encoding.
TEST(VKPDFCharCodeToUnicode, BaseEncodingIsChosenByTheWholeName) {
  struct Case {
    const char *name;
    uint16_t at09, atA4, atD2;  // the values of codes 0x09, 0xA4 and 0xD2 (0: none)
    bool euro;                  // code 0x80 adjusts to the euro sign
  };
  const Case cases[] = {
      {"StandardEncoding", 0x09, 0x2044, 0, false},
      {"MacRomanEncoding", 0x09, 0xA7, 0x201C, false},
      {"WinAnsiEncoding", 0x09, 0xA4, 0xD2, true},
      {"PDFDocEncoding", 0, 0xA4, 0xD2, false},
      {"MacExpertEncoding", 0x09, 0, 0, false},
      {"WinAnsiEncodingX", 0, 0, 0, false},
      {"WinAnsi", 0, 0, 0, false},
      {"winansiencoding", 0, 0, 0, false},
      {"MacRomanEncodin", 0, 0, 0, false},
      {"MacExpert", 0, 0, 0, false},
      {"Standard", 0, 0, 0, false},
      {"PDFDocEncoding ", 0, 0, 0, false},
  };
  for (const Case &row : cases) {
    TestFont font(row.name);
    const std::pair<uint16_t, uint16_t> codes[] = {
        {0x09, row.at09}, {0xA4, row.atA4}, {0xD2, row.atD2}};
    for (const auto &[code, expected] : codes) {
      VKPDFUnicodeValue value = {};
      EXPECT_EQ(VKPDFBaseEncodingToUnicode(font.get(), code, &value), expected != 0)
          << row.name << " " << code;
      EXPECT_EQ(value.units[0], expected) << row.name << " " << code;
    }
    EXPECT_EQ(VKPDFAdjustUnicode(font.get(), 0x80), row.euro ? 0x20AC : 0x80) << row.name;
  }
}

TEST(VKPDFCharCodeToUnicode, UnusableValues) {
  TestFont font;
  VKPDFUnicodeValue value = {{0xE001, 0, 0, 0}};
  EXPECT_TRUE(VKPDFIsUnusableUnicode(font.get(), 1, &value));
  value = {{0xF8FF, 0, 0, 0}};
  EXPECT_FALSE(VKPDFIsUnusableUnicode(font.get(), 1, &value));
  value = {{0xFFFD, 0, 0, 0}};
  EXPECT_TRUE(VKPDFIsUnusableUnicode(font.get(), 1, &value));
  font->classBits |= kVKPDFClassSymbolic;
  value = {{0xE001, 0, 0, 0}};
  EXPECT_FALSE(VKPDFIsUnusableUnicode(font.get(), 1, &value));
  EXPECT_FALSE(VKPDFIsUnusableUnicode(nullptr, 1, &value));
}

TEST(VKPDFCharCodeToUnicode, DingbatsGlyphIndexes) {
  TestFont font("Identity-H");
  font->encodingBits |= kVKPDFEncodingIdentity;
  font->classBits |= kVKPDFClassZapfDingbatsITC | kVKPDFClassSymbolic;
  VKPDFUnicodeValue value = {};
  EXPECT_TRUE(VKPDFSymbolGlyphToUnicode(font.get(), 33, &value));
  EXPECT_EQ(value.units[0], 0x2701);
  font.name(34, "a7");
  EXPECT_FALSE(VKPDFSymbolGlyphToUnicode(font.get(), 34, &value));
  EXPECT_FALSE(VKPDFSymbolGlyphToUnicode(font.get(), 300, &value));
}

// A simple symbol font without an encoding of its own shows its built-in
// encoding, not StandardEncoding.
TEST(VKPDFCharCodeToUnicode, SymbolFontsWithoutEncodingUseTheirBuiltInEncoding) {
  struct Case {
    uint64_t classBits;
    uint16_t code;
    uint16_t expected;
  };
  const Case cases[] = {{kVKPDFClassSymbol, 0x61, 0x03B1},
                        {kVKPDFClassSymbol, 0xA5, 0x221E},
                        {kVKPDFClassSymbol, 0x20, 0x0020},
                        {kVKPDFClassZapfDingbats, 0x21, 0x2701},
                        {kVKPDFClassZapfDingbats, 0x6C, 0x25CF},
                        {kVKPDFClassZapfDingbatsITC, 0xD5, 0x2192},
                        {0, 0x21, 0x0021},
                        {0, 0x61, 0x0061}};
  for (const Case &entry : cases) {
    TestFont font;
    font->classBits |= entry.classBits;
    if (entry.classBits != 0) font->classBits |= kVKPDFClassSymbolic;
    EXPECT_EQ(mapped(font, entry.code, true), std::vector<uint16_t>{entry.expected})
        << entry.classBits << " " << entry.code;
  }
  // An encoding of the font's own still decides.
  TestFont named("WinAnsiEncoding");
  named->classBits |= kVKPDFClassZapfDingbats | kVKPDFClassSymbolic;
  EXPECT_EQ(mapped(named, 0x21, true), std::vector<uint16_t>{0x21});
}

TEST(VKPDFCharCodeToUnicode, MarksRightToLeftScripts) {
  struct Case {
    uint16_t character;
    uint16_t marks;
  };
  const Case cases[] = {{0x0627, kVKPDFCharArabicScript},
                        {0xFEFC, kVKPDFCharArabicScript},
                        {0x05D0, kVKPDFCharHebrewScript},
                        {0xFB1D, kVKPDFCharHebrewScript},
                        {0x0041, 0},
                        {0xFEFD, 0}};
  for (const Case &entry : cases) {
    uint16_t marks = 0x3;
    VKPDFMarkRightToLeftChar(entry.character, &marks);
    EXPECT_EQ(marks, 0x3 | entry.marks) << entry.character;
  }
}

}  // namespace

// A family whose program names its glyphs its own way is asked first, with
// or without an encoding of its own; the same name buffer in a font of
// another family no longer answers with that family's character.
TEST(VKPDFCharCodeToUnicode, AFamilysOwnGlyphNamesAnswerWithoutAnEncodingOfItsOwn) {
  TestFont font;
  VKPDFSetFontName(&font->family, "Arial Unicode MS");
  font.name(5, "g1");
  VKPDFUnicodeValue value = {};
  EXPECT_EQ(VKPDFCodeGlyphNameToUnicode(font.get(), 5, &value), 1);
  EXPECT_EQ(unitsOf(value), Units({0x20}));
  VKPDFSetFontName(&font->family, "Arial");
  value = {};
  EXPECT_EQ(VKPDFCodeGlyphNameToUnicode(font.get(), 5, &value), 0);
}
