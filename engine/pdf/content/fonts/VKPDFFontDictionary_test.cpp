/*
 * Builds one small PDF in memory, loads its fonts by object number and compares the filled records
 * with the literals in that PDF. The fixture opens the PDF in a context, LoadedFont runs one font
 * object through the loader, and nameOf and records turn the stored names and arrays into values
 * that can be compared. The expected numbers therefore come straight from the objects in fontFile,
 * and a change to an object there has to be matched in the test that loads it.
 */
#include "engine/pdf/content/fonts/VKPDFFontDictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDescriptor.h"
#include "engine/pdf/content/fonts/VKPDFFontLoader.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// Wraps data as a PDF stream object. /Length counts the bytes of data alone, without the line
// break before endstream. The extra entries are pasted directly behind the number, so they must
// begin with a space.
std::string stream(const std::string &data, const std::string &extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data +
         "\nendstream";
}

// A font read through the loader, released with the test.
struct LoadedFont {
  // Members are initialised before this body runs, so the loader gets a live record. The name is
  // what the loader is told the page calls the font; it ends up in resourceName.
  LoadedFont(OpenedContext *opened, int32_t number, const char *name = "F1") {
    VKPDFObjectRef ref;
    ref.number = number;
    VKPDFLoadFontRecord(&opened->context, name, &ref, font.get());
  }
  // The body runs before the unique_ptr member is destroyed, so whatever the record refers to is
  // released while the record itself still exists.
  ~LoadedFont() { VKPDFFontRelease(font.get()); }
  VKPDFFont *operator->() const { return font.get(); }

  std::unique_ptr<VKPDFFont> font = std::make_unique<VKPDFFont>();
};

// Four bytes for each of the kVKPDFFontTextSize characters leave room for the longest UTF-8
// sequences.
std::string nameOf(const VKUniStr64 &name) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&name, buffer, sizeof buffer);
  return buffer;
}

// Copies an array of the font into a vector. Record must be the type the array was filled with,
// since the bytes are only reinterpreted, and count() is taken as a number of records, not bytes.
// A missing array gives an empty vector. The copy is shallow: pointers inside a record, such as
// the values of a range, still belong to the font.
template <typename Record>
std::vector<Record> records(const VKData *data) {
  if (data == nullptr) return {};
  const auto *first = reinterpret_cast<const Record *>(data->bytes());
  return std::vector<Record>(first, first + data->count());
}

std::string fontFile() {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // A simple font: widths, a descriptor, an encoding with differences.
  std::string widths;
  // 300 widths for the codes 32 to 331: code 32 gets 0, code 33 gets 400 and the rest get -5, so
  // the fallbacks for zero and for negative widths can both be tested.
  for (int index = 0; index < 300; ++index)
    widths += index == 1 ? "400 " : index == 0 ? "0 " : "-5 ";
  // /Name differs on purpose from the resource name passed to the loader. The eight names from 250
  // on would fill 250 to 257, so the last two run past the 256 entries of the code table.
  pdf.addObject(
      10,
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica /FirstChar 32 /LastChar 331 "
      "/Widths [" +
          widths +
          "] /FontDescriptor 11 0 R /Name /Other "
          "/Encoding << /BaseEncoding /MacRomanEncoding /Differences [32 /space 128 /Euro /bullet "
          "250 /a /b /c /d /e /f /g /h] >> >>");
  pdf.addObject(11,
                "<< /Type /FontDescriptor /FontName /ABCDEF+Helvetica /Ascent 905 /Descent -212 "
                "/MissingWidth 250 /ItalicAngle -11.5 /Flags 32 /CharSet (/bullet) "
                "/FontBBox [-166 -225 1000 931] >>");
  // A Type 0 font whose descendant gives widths, a descriptor and the system
  // information; /W with a width list given by reference.
  pdf.addObject(20,
                "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular-Identity-H "
                "/Encoding /Identity-H /DescendantFonts [21 0 R] /ToUnicode 24 0 R >>");
  // /W mixes its forms: a list for codes 1 and 2, one width for the range 10 to 20, a list by
  // reference from 30 on, and a list for 40.
  pdf.addObject(
      21,
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /DW 1000 "
      "/W [1 [500 600] 10 20 700 30 22 0 R 40 [800]] /DW2 [880 -1000] /W2 [1 [-1000 500 880]] "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
      "/FontDescriptor 23 0 R >>");
  pdf.addObject(22, "[300 310]");
  pdf.addObject(23,
                "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontFile2 30 0 R "
                "/FontFile3 31 0 R >>");
  // Maps single codes, a range with one start value and a range with an array of values. The last
  // block has a source of three bytes, outside the declared two-byte code space.
  pdf.addObject(24, stream("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                           "4 beginbfchar\n<0003> <0020>\n<0024> <0041>\n<0010> <FEFF>\n"
                           "<0030> <062D064E0628064A0628064A00200068>\nendbfchar\n"
                           "2 beginbfrange\n<0044> <0046> <0061>\n"
                           "<0050> <0052> [<0031 0032> <0066 0069> <002E 002E 002E>]\nendbfrange\n"
                           "1 beginbfchar\n<010203> <0058>\nendbfchar\n"
                           "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend"));
  pdf.addObject(30, stream("not a program"));
  // The explicit length of 4 is needed because the second byte is zero; built from the bare
  // literal, the string would end after one byte.
  pdf.addObject(31, stream(std::string("\x01\x00\x04\x01", 4), " /Subtype /Type1C"));
  // A Type 3 font without /BaseFont whose glyph space is a hundredth of
  // text space.
  pdf.addObject(
      40,
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 "
      "/LastChar 66 /Widths [50 60] /CharProcs << /A 41 0 R /B 42 0 R >> /Encoding 43 0 R "
      "/FontBBox [0 0 100 100] >>");
  pdf.addObject(43, "<< /Type /Encoding /Differences [65 /A /B] >>");
  // A ToUnicode map that sends two codes to the space, and one whose letters
  // are shifted to lower case.
  pdf.addObject(50, "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT /ToUnicode 51 0 R >>");
  pdf.addObject(51,
                stream("/CIDInit begin\n2 beginbfchar\n<03> <0020>\n<20> <0020>\nendbfchar\nend"));
  pdf.addObject(
      52, "<< /Type /Font /Subtype /TrueType /BaseFont /Wingdings-Regular /ToUnicode 53 0 R >>");
  pdf.addObject(53, stream("/CIDInit begin\n1 beginbfrange\n<41> <5A> <0061>\nendbfrange\nend"));
  // /ToUnicode is a name here instead of a stream, so there is no map to parse.
  pdf.addObject(54, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /ToUnicode /Identity-H >>");
  pdf.endRevision();
  return pdf.text();
}

// GoogleTest creates a new fixture for each test, so nothing that loading leaves in the context
// carries over to the next one.
class VKPDFFontDictionaryTest : public ::testing::Test {
 protected:
  OpenedContext opened{fontFile()};
};

TEST_F(VKPDFFontDictionaryTest, ReadsASimpleFontWithWidthsDescriptorAndEncoding) {
  ASSERT_EQ(opened.status, 0);
  LoadedFont font(&opened, 10);
  EXPECT_EQ(font->fontKind, kVKFontKindType1);
  EXPECT_STREQ(font->resourceName, "F1");
  EXPECT_EQ(nameOf(font->rawBaseFont), "ABCDEF+Helvetica");
  EXPECT_EQ(nameOf(font->baseFont), "Helvetica");
  // The array is indexed from /FirstChar, not by code: entry 1 belongs to code 33 and entry 255 to
  // code 287. The -5 is stored as written; the fallback happens only when a width is asked for.
  EXPECT_EQ(font->widths[1], 400);
  EXPECT_EQ(font->widths[255], -5);
  // 0 and negative widths fall back to the standard widths, then
  // /MissingWidth; codes below /FirstChar take no /Widths value.
  EXPECT_EQ(VKPDFGlyphWidth(&opened.context, font.font.get(), 33), 400);
  EXPECT_EQ(VKPDFGlyphWidth(&opened.context, font.font.get(), 32), 278);
  // Code 65 is entry 33 of /Widths, which holds -5, so the standard Helvetica width is used. Code
  // 300 is entry 268, also -5, and ends at /MissingWidth.
  EXPECT_EQ(VKPDFGlyphWidth(&opened.context, font.font.get(), 65), 667);
  EXPECT_EQ(VKPDFGlyphWidth(&opened.context, font.font.get(), 300), 250);
  EXPECT_EQ(VKPDFGlyphWidth(nullptr, nullptr, 65), 0);

  EXPECT_EQ(font->encodingKind, kVKPDFEncodingMacRoman);
  // Compared with the whole mask, because a test against zero would pass with just one of the two
  // bits set.
  EXPECT_EQ(font->encodingBits & (kVKPDFEncodingDifferences | kVKPDFEncodingOwnCodes),
            kVKPDFEncodingDifferences | kVKPDFEncodingOwnCodes);
  EXPECT_STREQ(font->codeTable[32].glyphName, "space");
  EXPECT_STREQ(font->codeTable[128].glyphName, "Euro");
  EXPECT_STREQ(font->codeTable[129].glyphName, "bullet");
  EXPECT_STREQ(font->codeTable[250].glyphName, "a");
  EXPECT_STREQ(font->codeTable[255].glyphName, "f");

  // Ascent, descent and the box are stored divided by 1000, while /MissingWidth stays in
  // thousandths.
  EXPECT_DOUBLE_EQ(font->ascent, 0.905);
  EXPECT_DOUBLE_EQ(font->descriptorDescent, -0.212);
  EXPECT_EQ(font->missingWidth, 250);
  EXPECT_NE(font->descriptorBits & kVKPDFDescriptorItalicLowBit, 0);
  EXPECT_NE(font->descriptorBits & kVKPDFDescriptorBullet, 0);
  // This name keeps its slash, unlike the glyph names in the code table.
  EXPECT_STREQ(font->singleGlyphName, "/bullet");
  EXPECT_DOUBLE_EQ(font->bbox[0], -0.166);
  EXPECT_DOUBLE_EQ(font->bbox[3], 0.931);
  EXPECT_EQ(font->fontFlags, 32u);
}

TEST_F(VKPDFFontDictionaryTest, ReadsATypeZeroFontThroughItsDescendant) {
  LoadedFont font(&opened, 20);
  EXPECT_EQ(font->fontKind, kVKFontKindType0);
  // The Type 0 dictionary's own name ends in -Identity-H; the stored name is free of that CMap
  // suffix and equals the descendant's.
  EXPECT_EQ(nameOf(font->baseFont), "KozMinPr6N-Regular");
  EXPECT_EQ(font->characterCollection, kVKPDFCollectionJapan1);
  EXPECT_NE(font->classBits & kVKPDFClassCJK, 0u);
  EXPECT_NE(font->classBits & kVKPDFClassJapanese, 0u);
  EXPECT_NE(font->encodingBits & kVKPDFEncodingIdentity, 0);
  EXPECT_EQ(font->codeBytes, 2);
  EXPECT_EQ(font->supplement, 6);

  // /W [1 [500 600] 10 20 700 30 <ref to [300 310]> 40 [800]], /DW 1000: the
  // entry after the referenced list is read too.
  auto width = [&](uint16_t code) {
    return VKPDFGlyphWidth(&opened.context, font.font.get(), code);
  };
  EXPECT_EQ(width(1), 500);
  EXPECT_EQ(width(2), 600);
  EXPECT_EQ(width(10), 700);
  EXPECT_EQ(width(20), 700);
  EXPECT_EQ(width(30), 300);
  EXPECT_EQ(width(31), 310);
  EXPECT_EQ(width(40), 800);
  // No /W entry covers code 5, so /DW applies.
  EXPECT_EQ(width(5), 1000);
  EXPECT_EQ(font->defaultVertical[0], 880);
  EXPECT_EQ(records<VKPDFVerticalMetric>(font->verticalMetrics).size(), 1u);

  // The stream of the key that came last is the program.
  EXPECT_EQ(font->programKind, kVKFontKindType1C);
  EXPECT_NE(font->programFlags & kVKPDFProgramCFFRead, 0);
  EXPECT_EQ(font->programSize, 4u);
}

TEST_F(VKPDFFontDictionaryTest, ParsesTheToUnicodeMap) {
  LoadedFont font(&opened, 20);
  EXPECT_NE(font->stateFlags & kVKPDFFontHasToUnicode, 0);
  EXPECT_STREQ(font->cmapName, "Adobe-Identity-UCS");
  EXPECT_EQ(font->cmapType, 2);
  // Counted in hexadecimal digits: <0000> has four, which makes codes of two bytes.
  EXPECT_EQ(font->codespaceDigits, 4);
  EXPECT_EQ(font->spaceCode, 3);
  // Code 3 is the one mapped to U+0020. It is not in /W, so its width is the /DW of 1000, or 1.0
  // in text space.
  EXPECT_DOUBLE_EQ(font->spaceWidth, 1.0);
  // The source of three bytes is skipped, not folded into 16 bits.
  const auto chars = records<VKPDFToUnicodeChar>(font->toUnicodeChars);
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[0].code, 3);
  EXPECT_EQ(chars[1].code, 0x24);
  EXPECT_EQ(chars[1].unicode.units[0], u'A');
  // U+FEFF in the map is stored as the zero width space U+200B.
  EXPECT_EQ(chars[2].unicode.units[0], 0x200B);
  // A word of eight units mapped to one glyph keeps all of them.
  const std::vector<uint16_t> word{0x062D, 0x064E, 0x0628, 0x064A, 0x0628, 0x064A, 0x20, 'h', 0};
  // The expected word ends with a 0, so the terminator after the eight units is compared as well.
  EXPECT_EQ(std::vector<uint16_t>(chars[3].unicode.units, chars[3].unicode.units + word.size()),
            word);
  const auto ranges = records<VKPDFToUnicodeRange>(font->toUnicodeRanges);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].first, 0x44);
  EXPECT_EQ(ranges[0].last, 0x46);
  EXPECT_EQ(ranges[0].unicode.units[0], u'a');
  // The flag marks a range whose targets came as an array: one value for each of the codes 0x50 to
  // 0x52, and the spaces inside the hexadecimal strings do not count.
  ASSERT_EQ(ranges[1].arrayFlag, 1);
  const auto values = records<VKPDFUnicodeValue>(ranges[1].values);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].units[0], u'1');
  EXPECT_EQ(values[0].units[1], u'2');
  EXPECT_EQ(values[1].units[1], u'i');
  EXPECT_EQ(values[2].units[2], u'.');
}

TEST_F(VKPDFFontDictionaryTest, UnnamedTypeThreeFontsAreNamedAfterTheirKindAndScaleTheirWidths) {
  LoadedFont font(&opened, 40, "F3");
  EXPECT_EQ(font->fontKind, kVKFontKindType3);
  // Not after the resource name, which is no name of the font.
  EXPECT_EQ(nameOf(font->baseFont), "Type3_1");
  EXPECT_EQ(nameOf(font->family), "Type3_1");
  // A width of 50 times the 0.01 of /FontMatrix is 0.5 in text space, or 500 thousandths.
  EXPECT_DOUBLE_EQ(VKPDFGlyphWidth(&opened.context, font.font.get(), 65), 500);
  EXPECT_DOUBLE_EQ(VKPDFGlyphWidth(&opened.context, font.font.get(), 66), 600);
  const auto procedures = records<VKPDFCharProc>(font->charProcs);
  // The procedures are recorded as references only; the PDF has no objects 41 and 42, and the font
  // loads all the same.
  ASSERT_EQ(procedures.size(), 2u);
  EXPECT_STREQ(procedures[1].glyphName, "B");
  EXPECT_EQ(procedures[1].ref.number, 42);
  EXPECT_STREQ(font->codeTable[66].glyphName, "B");
}

TEST_F(VKPDFFontDictionaryTest, MarksSpacesUnusableCaseShiftsAndSymbolFonts) {
  LoadedFont spaces(&opened, 50);
  // Codes 0x03 and 0x20 both claim the space, so both entries are overwritten with the replacement
  // character U+FFFD.
  EXPECT_NE(spaces->stateFlags & kVKPDFFontSpacesUnusable, 0);
  for (const VKPDFToUnicodeChar &entry : records<VKPDFToUnicodeChar>(spaces->toUnicodeChars)) {
    EXPECT_EQ(entry.unicode.units[0], 0xFFFD);
  }
  EXPECT_EQ(spaces->codeBytes, 1);
  EXPECT_NE(spaces->classBits & kVKPDFClassSymbol, 0u);
  EXPECT_NE(spaces->classBits & kVKPDFClassSymbolic, 0u);

  LoadedFont shifted(&opened, 52);
  EXPECT_NE(shifted->stateFlags & kVKPDFFontCaseShiftUp, 0);
  EXPECT_NE(shifted->classBits & kVKPDFClassWingdings, 0u);

  LoadedFont identity(&opened, 54);
  EXPECT_EQ(identity->stateFlags & kVKPDFFontHasToUnicode, 0);
}

TEST_F(VKPDFFontDictionaryTest, LoadsProgramBytesOnce) {
  LoadedFont font(&opened, 20);
  ASSERT_NE(font->programData, nullptr);
  VKData *first = font->programData;
  // Loading the font has already read the program, so this call must report success and leave the
  // same data object in place.
  EXPECT_EQ(VKPDFLoadFontProgramData(&opened.context, font.font.get()), 1);
  EXPECT_EQ(font->programData, first);
}

}  // namespace
