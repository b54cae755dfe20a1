/*
 * Checks how glyph names become UTF-16 units, codes and feature bits, using fixed inputs with
 * expected results. The name tests call the lookup directly and pass family and flags as
 * arguments. The table tests index the encoding and glyph-order arrays, and rely on the empty name
 * that ends each list they scan. The last two tests build a font in memory and change its class
 * bits or glyph names before asking. In those two the order of calls matters, because the bits
 * gather in one font or one record from step to step.
 */
#include "engine/pdf/content/text/VKPDFGlyphNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"

namespace {

// One lookup and its outcome. The units list holds just the leading units that matter, and it is
// not read when found is false.
struct NameCase {
  const char *name;
  int32_t builtIn;
  int32_t dingbats;
  bool found;
  std::vector<uint16_t> units;
};

TEST(VKPDFGlyphNames, NamesMapByListAndConventions) {
  // Similar spellings differ in how their digits are read: c41 is hexadecimal and a65 decimal, and
  // both give 0x41. Of uni00410042 only the last four digits count, giving 0x42. A joined name
  // fails as a whole when one part is unknown, as in A_Zzz. For u1F600, 0x1F600 - 0x10000 =
  // 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
  const NameCase cases[] = {
      {"A", 0, 0, true, {0x41}},
      {"Asmall", 0, 0, true, {0xF761}},
      {".notdef", 0, 0, true, {0x20}},
      {"dalethatafpatah", 0, 0, true, {0x05D3, 0x05B2}},
      {"uni0041", 0, 0, true, {0x41}},
      {"UNI0041", 0, 0, true, {0x41}},
      {"u00E9", 0, 0, true, {0xE9}},
      {"uni20AC", 0, 0, true, {0x20AC}},
      {"u1F600", 0, 0, true, {0xD83D, 0xDE00}},
      {"u10FFFF", 0, 0, true, {0xDBFF, 0xDFFF}},
      {"uni00410042", 0, 0, true, {0x42}},
      {"c41", 0, 0, true, {0x41}},
      {"uni0041.sc", 0, 0, true, {0x41}},
      {"uniXYZ", 0, 0, false, {}},
      {"uxyz", 0, 0, false, {}},
      {"a65", 0, 0, true, {0x41}},
      {"a120", 0, 0, true, {0x78}},
      {"a120", 0, 1, false, {}},
      {"eacute.alt", 0, 0, true, {0xE9}},
      {"eacute_.alt", 0, 0, true, {0xE9}},
      {"alt.eacute", 0, 0, true, {0xE9}},
      {"f_i", 0, 0, true, {0xFB01}},
      {"T_h", 0, 0, true, {0x54, 0x68}},
      {"A_B", 0, 0, true, {0x41, 0x42}},
      {"A_Zzz", 0, 0, false, {}},
      {"MT12", 0, 0, true, {12}},
      {"altselector", 1, 0, true, {0xD802}},
      {"altselector", 0, 0, false, {}},
      {"FFIsmall", 1, 0, true, {0x66, 0x66, 0x69}},
      // The glyphs of TeX's math extension fonts.
      {"summationdisplay", 1, 0, true, {0x2211}},
      {"uniontext", 1, 0, true, {0x22C3}},
      {"radicalBig", 1, 0, true, {0x221A}},
      {"parenleftbigg", 1, 0, true, {0x28}},
      {"bracketleftbt", 1, 0, true, {0x23A3}},
      {"summationdisplay", 0, 0, false, {}},
      {"", 0, 0, false, {}},
  };
  for (const NameCase &entry : cases) {
    // Starts with ones so that a unit the lookup fails to write shows up as a difference.
    VKPDFUnicodeValue value = {{1, 1, 1, 1}};
    EXPECT_EQ(VKPDFGlyphNameToUnicode("Times", entry.builtIn, entry.dingbats, entry.name, &value),
              entry.found)
        << entry.name;
    // The value after a failed lookup is not compared here; the name buffer test checks that its
    // first unit becomes 0.
    if (!entry.found) continue;
    std::vector<uint16_t> expected = entry.units;
    // Pads to the full four units, so {0x41} becomes {0x41, 0, 0, 0} and the lookup must also
    // clear the units after the last character.
    expected.resize(4, 0);
    EXPECT_EQ(std::vector<uint16_t>(value.units, value.units + 4), expected) << entry.name;
  }
}

TEST(VKPDFGlyphNames, ANameBufferAnswersForItsCurrentTextFamilyAndFlags) {
  // Fonts resolve their names from buffers that stay in place: once the
  // text, the family or the flags change, the earlier answer must not come
  // back.
  struct Step {
    const char *text;
    const char *family;
    int32_t builtIn;
    int32_t dingbats;
    bool found;
    uint16_t unit;
  };
  // The order of the steps is the test. The second repeats the first unchanged, the two a120 steps
  // differ only in the dingbats bits, and altselector goes from Times to Wingdings and back with
  // the same text. Reordering them could hide an answer kept from the step before.
  const Step steps[] = {
      {"A", "Times", 0, 0, true, 0x41},
      {"A", "Times", 0, 0, true, 0x41},
      {"B", "Times", 0, 0, true, 0x42},
      {"a120", "Times", 0, 0, true, 0x78},
      {"a120", "Times", 0, 1, false, 0},
      {"altselector", "Times", 1, 0, true, 0xD802},
      {"altselector", "Wingdings", 1, 0, false, 0},
      {"altselector", "Times", 0, 0, false, 0},
      {"altselector", "Times", 1, 0, true, 0xD802},
      {"", "Times", 1, 0, false, 0},
  };
  // One buffer serves all the steps, so its address stays the same while the text changes. An
  // answer remembered by address alone would give A's 0x41 again for B.
  char name[kVKPDFFontTextSize] = {};
  for (const Step &step : steps) {
    // Fills the rest of the buffer with zeros, so nothing of a longer earlier name remains, and
    // the last byte keeps its initial zero as the terminator.
    std::strncpy(name, step.text, sizeof name - 1);
    VKPDFUnicodeValue value = {{1, 1, 1, 1}};
    EXPECT_EQ(VKPDFGlyphNameToUnicode(step.family, step.builtIn, step.dingbats, name, &value),
              step.found)
        << step.text << " " << step.family;
    // Compared for failed lookups too: the unit was set to 1 above, so a name that is not found
    // must still write 0.
    EXPECT_EQ(value.units[0], step.unit) << step.text << " " << step.family;
  }
}

// Found and valued are separate answers: c_t returns true with a first unit of 0. Splitting it at
// the underscore would give 0x63 and 0x74, the way T_h gives 0x54 and 0x68, so the list's own row
// has to win. The family may be null.
TEST(VKPDFGlyphNames, LigatureRowsWithoutValueAreFound) {
  VKPDFUnicodeValue value = {};
  EXPECT_TRUE(VKPDFGlyphNameToUnicode(nullptr, 0, 0, "c_t", &value));
  EXPECT_EQ(value.units[0], 0);
}

// Every name of the glyph list gives the value of its first row, as a scan
// of the list would; a name that is not there is not found.
TEST(VKPDFGlyphNames, EveryGlyphListNameGivesItsFirstRow) {
  const VKPDFGlyphNameRow *table = VKPDFGlyphListTable();
  for (const VKPDFGlyphNameRow *row = table; row->name[0] != '\0'; ++row) {
    // The search restarts at the top for each row and needs no end check, because it stops at the
    // row itself at the latest. For a repeated name it stops at the earlier row, whose value is
    // the one expected.
    const VKPDFGlyphNameRow *first = table;
    while (std::strcmp(first->name, row->name) != 0) ++first;
    VKPDFUnicodeValue value = {};
    ASSERT_TRUE(VKPDFGlyphNameToUnicode(nullptr, 0, 0, row->name, &value)) << row->name;
    for (size_t unit = 0; unit < std::size(first->units); ++unit)
      EXPECT_EQ(value.units[unit], first->units[unit]) << row->name;
  }
  VKPDFUnicodeValue value = {};
  // This name has no suffix, underscore or number form, so the naming conventions cannot supply a
  // value either.
  EXPECT_FALSE(VKPDFGlyphNameToUnicode(nullptr, 0, 0, "notAGlyphName", &value));
}

// One expected row of an encoding table. The name "?" with value 0 stands for a code without a
// character.
struct EncodingRow {
  VKPDFStandardEncoding encoding;
  int32_t code;
  const char *name;
  uint16_t value;
};

TEST(VKPDFGlyphNames, StandardEncodingsHoldTheReaderRows) {
  // Name and value are both listed because one does not follow from the other: quoteright at 39
  // has 0x27, and currency at 219 in MacRoman has the euro's 0x20AC.
  const EncodingRow rows[] = {
      {VKPDFStandardEncoding::standard, 9, "controlHT", 0x09},
      {VKPDFStandardEncoding::standard, 39, "quoteright", 0x27},
      {VKPDFStandardEncoding::standard, 96, "quoteleft", 0x60},
      {VKPDFStandardEncoding::standard, 219, "Euro", 0x20AC},
      {VKPDFStandardEncoding::standard, 225, "AE", 0xC6},
      {VKPDFStandardEncoding::macRoman, 173, "notequal", 0x2260},
      {VKPDFStandardEncoding::macRoman, 198, "Delta", 0x2206},
      {VKPDFStandardEncoding::macRoman, 202, "space", 0x20},
      {VKPDFStandardEncoding::macRoman, 219, "currency", 0x20AC},
      {VKPDFStandardEncoding::macRoman, 240, "apple", 0xF8FF},
      {VKPDFStandardEncoding::macRoman, 13, "controlCR", 0x0D},
      {VKPDFStandardEncoding::winAnsi, 127, "bullet", 0x2022},
      {VKPDFStandardEncoding::winAnsi, 147, "quotedblleft", 0x201C},
      {VKPDFStandardEncoding::winAnsi, 160, "space", 0x20},
      {VKPDFStandardEncoding::winAnsi, 173, "hyphen", 0xAD},
      {VKPDFStandardEncoding::winAnsi, 129, "?", 0},
      {VKPDFStandardEncoding::winAnsi, 157, "?", 0},
      {VKPDFStandardEncoding::pdfDoc, 24, "breve", 0x02D8},
      {VKPDFStandardEncoding::pdfDoc, 160, "Euro", 0x20AC},
      {VKPDFStandardEncoding::pdfDoc, 127, "?", 0},
      {VKPDFStandardEncoding::pdfDoc, 5, "?", 0},
  };
  for (const EncodingRow &row : rows) {
    // The row index is the character code itself, so a row inserted or dropped in a table shifts
    // every code after it.
    const VKPDFGlyphNameRow &stored = VKPDFStandardEncodingTable(row.encoding)[row.code];
    EXPECT_STREQ(stored.name, row.name) << row.code;
    EXPECT_EQ(stored.units[0], row.value) << row.code;
  }
  for (auto encoding : {VKPDFStandardEncoding::standard, VKPDFStandardEncoding::macRoman,
                        VKPDFStandardEncoding::winAnsi, VKPDFStandardEncoding::pdfDoc,
                        VKPDFStandardEncoding::macExpert}) {
    // Row 256, just past the last code, has the empty name that ends a scan by name.
    EXPECT_STREQ(VKPDFStandardEncodingTable(encoding)[256].name, "");
  }
}

TEST(VKPDFGlyphNames, DingbatsAndCFFTables) {
  const VKPDFGlyphNameRow *dingbats = VKPDFDingbatsCodeOrderTable();
  EXPECT_STREQ(dingbats[32].name, "space");
  EXPECT_STREQ(dingbats[33].name, "a1");
  // The values cannot be computed from the codes: 0x2701 + (254 - 33) would be 0x27DE, while code
  // 254 has 0x27BE.
  EXPECT_EQ(dingbats[33].units[0], 0x2701);
  EXPECT_STREQ(dingbats[254].name, "a191");
  EXPECT_EQ(dingbats[254].units[0], 0x27BE);

  const VKPDFCFFStandardRow *cff = VKPDFCFFStandardTable();
  // Rows are indexed by code and carry the number of the CFF standard string. Codes 32 and 65 are
  // both 31 above their string numbers, 1 and 34, but code 251 has string 149, so the number must
  // be stored.
  EXPECT_EQ(cff[32].stringID, 1);
  EXPECT_STREQ(cff[32].name, "space");
  EXPECT_EQ(cff[65].stringID, 34);
  EXPECT_EQ(cff[251].stringID, 149);
  EXPECT_STREQ(cff[251].name, "germandbls");
  // Code 0 has the value of a space, not 0, as .notdef does in the glyph list.
  EXPECT_EQ(cff[0].units[0], 0x20);
}

// Counts the rows before the one with the empty name. The table must have that end row, or the
// loop would run past its memory.
int32_t rowCount(const VKPDFGlyphNameRow *table) {
  int32_t count = 0;
  while (table[count].name[0] != '\0') ++count;
  return count;
}

// The glyph orders of the symbol fonts' standard programs: the rows of the
// TrueType programs around the coded glyphs, which follow their codes.
TEST(VKPDFGlyphNames, SymbolFontGlyphOrders) {
  const VKPDFGlyphNameRow *symbol = VKPDFSymbolGlyphOrderTable();
  // 194 rows are 3 leading ones, 189 coded glyphs at indexes 3 to 191, and 2 trailing ones. The
  // loop bounds below depend on this split.
  EXPECT_EQ(rowCount(symbol), 194);
  const char *firstSymbolRows[] = {".notdef", "uni0000", "nonmarkingreturn",
                                   "space",   "exclam",  "universal"};
  for (int32_t index = 0; index < 6; ++index)
    EXPECT_STREQ(symbol[index].name, firstSymbolRows[index]) << index;
  EXPECT_STREQ(symbol[192].name, "Euro");
  EXPECT_EQ(symbol[192].units[0], 0x20AC);
  EXPECT_STREQ(symbol[193].name, "soliduslongoverlaycmb");
  EXPECT_EQ(symbol[193].units[0], 0x0338);
  // Every coded glyph follows the Symbol encoding's order and has the
  // glyph list's value, private-use bracket pieces included.
  const VKPDFGlyphNameRow *codes = VKPDFSymbolCodeOrderTable();
  // Kept across the glyphs and never reset, so the search only moves forward. A glyph out of the
  // encoding's order would push it to 256 and fail the check below.
  int32_t code = 0;
  for (int32_t index = 3; index < 192; ++index) {
    while (code < 256 && (std::strcmp(codes[code].name, symbol[index].name) != 0)) ++code;
    ASSERT_LT(code, 256) << symbol[index].name;
    const VKPDFGlyphNameRow *listed = VKPDFFindInGlyphList(symbol[index].name);
    // Must stop the test here, since the next line reads through the pointer.
    ASSERT_NE(listed, nullptr) << symbol[index].name;
    EXPECT_EQ(symbol[index].units[0], listed->units[0]) << symbol[index].name;
  }
  const VKPDFGlyphNameRow *parenrightex = nullptr;
  for (int32_t index = 0; index < 194; ++index) {
    if (std::strcmp(symbol[index].name, "parenrightex") == 0) parenrightex = &symbol[index];
  }
  ASSERT_NE(parenrightex, nullptr);
  EXPECT_EQ(parenrightex->units[0], 0xF8F7);

  const VKPDFGlyphNameRow *dingbats = VKPDFDingbatsGlyphOrderTable();
  EXPECT_EQ(rowCount(dingbats), 210);
  const char *firstDingbatsRows[] = {".notdef",          ".null", "uni0000", "controlLF",
                                     "nonmarkingreturn", "space", "uni2701"};
  for (int32_t index = 0; index < 7; ++index)
    EXPECT_STREQ(dingbats[index].name, firstDingbatsRows[index]) << index;
  EXPECT_EQ(dingbats[6].units[0], 0x2701);
  EXPECT_STREQ(dingbats[206].name, "uni27BE");
  // A row without a value still counts as a row, because the end of the table is told by the name
  // and not by the units.
  EXPECT_EQ(dingbats[207].units[0], 0);
  EXPECT_STREQ(dingbats[208].name, "uniF87F");
  EXPECT_STREQ(dingbats[209].name, "uniF87C");

  for (const VKPDFGlyphNameRow *table :
       {VKPDFWingdingsGlyphOrderTable(), VKPDFWebdingsGlyphOrderTable()}) {
    EXPECT_STREQ(table[1].name, ".notdef.g0001");
    EXPECT_STREQ(table[3].name, "space");
    // Symbol fonts place their codes in the private-use area at 0xF000 + code, so 0xF021 belongs
    // to code 0x21, and the range below covers codes 0x20 to 0xFF.
    EXPECT_EQ(table[4].units[0], 0xF021);
    for (int32_t index = 4; table[index].name[0] != '\0'; ++index) {
      EXPECT_GE(table[index].units[0], 0xF020) << table[index].name;
      EXPECT_LE(table[index].units[0], 0xF0FF) << table[index].name;
    }
  }
  EXPECT_EQ(rowCount(VKPDFWingdingsGlyphOrderTable()), 226);
  EXPECT_STREQ(VKPDFWingdingsGlyphOrderTable()[4].name, "pencil");
  EXPECT_STREQ(VKPDFWingdingsGlyphOrderTable()[5].name, "scissors");
  EXPECT_STREQ(VKPDFWebdingsGlyphOrderTable()[4].name, "spider");
}

// The family tables answer before the glyph list, also for a font without
// an encoding of its own; other fonts do not see them.
TEST(VKPDFGlyphNames, FamilyTablesAnswerForTheirFamilies) {
  struct Case {
    const char *name;
    const char *family;
    bool found;
    uint16_t unit;
  };
  const Case cases[] = {
      {"g1", "Arial Unicode MS", true, 0x20},
      {"g1", "Arial", false, 0},
      {"pencil", "Wingdings", true, 0xF021},
      {"scissors", "Wingdings", true, 0xF022},
      {"pencil", "Times", false, 0},
      {"spider", "Webdings", true, 0xF021},
      {"penballpoint", "Wingdings 2", true, 0xF021},
      {"a2left", "Wingdings 3", true, 0xF021},
      // Names of no table still go to the glyph list.
      {"A", "Wingdings", true, 0x41},
  };
  for (const Case &entry : cases) {
    // Both settings must give the same result, unlike altselector, which is found only when the
    // font has its own encoding.
    for (int32_t builtIn : {0, 1}) {
      VKPDFUnicodeValue value = {};
      EXPECT_EQ(VKPDFGlyphNameToUnicode(entry.family, builtIn, 0, entry.name, &value), entry.found)
          << entry.name << " " << entry.family << " " << builtIn;
      EXPECT_EQ(value.units[0], entry.unit) << entry.name << " " << entry.family;
    }
  }
}

TEST(VKPDFGlyphNames, FindsNamesInTheStandardEncodings) {
  auto font = std::make_unique<VKPDFFont>();
  // The font starts without class bits, and the expectations below depend on which bits have been
  // added so far.
  VKPDFFontInit(font.get());
  const VKPDFGlyphNameRow *table = nullptr;
  // PDF's WinAnsiEncoding has bullet at 149, but this table also has it at 127, and the lower code
  // is the one returned.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "bullet", "WinAnsiEncoding", &table), 127);
  EXPECT_EQ(table, VKPDFStandardEncodingTable(VKPDFStandardEncoding::winAnsi));
  // MacRoman is searched before StandardEncoding when another is preferred.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "bullet", "Custom", &table), 183);
  // The suffix does not prevent a match: eacute.sc is found as eacute, code 142 in MacRoman.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "eacute.sc", "MacRomanEncoding", &table),
            142);
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "a1", "", &table), -1);
  font->classBits |= kVKPDFClassZapfDingbatsITC;
  // The same call gave -1 before the class bit was set. Now it gives 33, the index of a1 in the
  // Dingbats code order.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "a1", "", &table), 33);
  // The glyph orders give glyph indexes: ZapfDingbats by its first class
  // bit, Symbol by its own.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "uni2701", "", &table), -1);
  font->classBits |= kVKPDFClassZapfDingbats;
  // The result is a glyph index here, not a character code: uni2701 is row 6 of the glyph order.
  // Callers need the returned table to tell the two apart.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "uni2701", "", &table), 6);
  EXPECT_EQ(table, VKPDFDingbatsGlyphOrderTable());
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "soliduslongoverlaycmb", "", &table), -1);
  font->classBits |= kVKPDFClassSymbol;
  // Bits are added and not replaced, so Symbol's table is reached with both ZapfDingbats bits
  // still set. 193 is its last row.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "soliduslongoverlaycmb", "", &table), 193);
  EXPECT_EQ(table, VKPDFSymbolGlyphOrderTable());
  // An empty name must give -1 and not match the empty name that ends the tables.
  EXPECT_EQ(VKPDFFindGlyphNameInEncodings(font.get(), "", "", &table), -1);
  VKPDFFontRelease(font.get());
}

TEST(VKPDFGlyphNames, SuffixesSetFeatureBits) {
  auto font = std::make_unique<VKPDFFont>();
  VKPDFFontInit(font.get());
  // The suffixed names sit at the codes of their base characters: 49 is the digit one, 97 is a and
  // 98 is b.
  VKPDFSetFontText(font->codeTable[49].glyphName, kVKPDFFontTextSize, "one.numerator");
  VKPDFSetFontText(font->codeTable[97].glyphName, kVKPDFFontTextSize, "a.sc.alt");
  VKPDFSetFontText(font->codeTable[98].glyphName, kVKPDFFontTextSize, "b.swash");
  auto record = std::make_unique<VKPDFPageObject>();
  *record = {};
  VKPDFApplyGlyphNameFeatures(record.get(), font.get(), 49);
  // The record began zeroed, so all of 0x10020 comes from this one call.
  EXPECT_EQ(record->text.featureBits, 0x10020);
  VKPDFApplyGlyphNameFeatures(record.get(), font.get(), 97);
  // The bits set by the earlier name survive a call for another code.
  EXPECT_EQ(record->text.featureBits, 0x10020);
  VKPDFApplyGlyphNameFeatures(record.get(), font.get(), 98);
  // The new bits join the old ones: 0x10020 | 0x40 = 0x10060.
  EXPECT_EQ(record->text.featureBits, 0x10060);
  // Code 300 lies beyond the 0 to 255 range of single-byte codes and must leave the record
  // unchanged.
  VKPDFApplyGlyphNameFeatures(record.get(), font.get(), 300);
  EXPECT_EQ(record->text.featureBits, 0x10060);
  VKPDFFontRelease(font.get());
}

}  // namespace
