/*
 * Checks how PDF fonts get document font families and how their embedded programs become platform
 * fonts that find and measure glyphs. The fixture tests open a document without pages, fill font
 * records by hand and call the functions directly, then compare the font's id with the document's
 * family dictionary. One test instead reads a page with four embedded programs, so that the reader
 * assigns the ids, and the last one runs without a context. A family and its font record are tied
 * together only by fontID, which the activation tests set themselves when they do not add the font
 * first.
 */
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKFontNames.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/text/Font.h"
#include "testing/TestFonts.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

// Bit 1 (value 2) of contextFlags, set directly by the tests. With it, a font that repeats an
// earlier font's names and object number gets the earlier font's id.
constexpr uint32_t kKeepNamesRead = 1u << 1;
// Bit 2 (value 4) of contextFlags. With it, the family name is enough for two fonts to share an
// entry, whatever their object numbers and styles.
constexpr uint32_t kIllustratorFontMode = 1u << 2;

// A catalog and an empty page tree are enough here: the fixture tests need a context and a
// document record, and bring their own fonts.
std::string minimalFile() {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.endRevision();
  return pdf.text();
}

// A PDF font that no installed font resolved, released with the test.
struct TestFont {
  // The raw name also serves as base font, PostScript and full name, subset prefix included, so a
  // test can expect that prefix back in the family's style entry. The object number tells apart
  // fonts whose names are all equal.
  TestFont(const char *rawName, const char *family, const char *style, int32_t objectNumber) {
    VKPDFFontInit(font.get());
    VKPDFSetFontName(&font->rawBaseFont, rawName);
    VKPDFSetFontName(&font->baseFont, rawName);
    VKPDFSetFontName(&font->postScriptName, rawName);
    VKPDFSetFontName(&font->family, family);
    VKPDFSetFontName(&font->fullName, rawName);
    VKPDFSetFontName(&font->style, style);
    font->objectRef.number = objectNumber;
  }
  // Runs before the unique_ptr frees the record, so the release still works on a live one.
  ~TestFont() { VKPDFFontRelease(font.get()); }
  // The arrow reaches the engine's record and the dot reaches this helper: font->fontID is a field
  // of the record, font.program() the method below.
  VKPDFFont *operator->() const { return font.get(); }
  VKPDFFont *get() const { return font.get(); }

  // Puts the whole file on the record as its embedded program. A path that cannot be opened gives
  // an empty program rather than an error, so callers require the file first. Call it once per
  // font: a second call would overwrite the pointer to the first data.
  void program(const char *path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    font->programData = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
    font->programSize = static_cast<uint32_t>(bytes.size());
  }

  std::unique_ptr<VKPDFFont> font = std::make_unique<VKPDFFont>();
};

// GoogleTest builds a new fixture for each test, so flags set on one test's context and families
// added to its document do not reach the next test.
struct DocumentFonts : ::testing::Test {
  DocumentFonts() : document(minimalFile()) {}
  VKPDFContext *context() { return document.document->context(); }
  VKBinaryDict *families() { return document.document->dataRec->fontFamilies; }
  // The dictionary's keys are signed, hence the cast of the font's unsigned id. The cast of the
  // result checks nothing, so it relies on the dictionary holding font families alone.
  VKFontFamily *family(uint32_t id) {
    return static_cast<VKFontFamily *>(families()->objectForKey(static_cast<int32_t>(id)));
  }
  OpenedDocument document;
};

// The object number decides here, as all names are equal: both fonts of object 12 share one id,
// while object 13 gets its own. Three calls therefore leave two families.
TEST_F(DocumentFonts, OneEntryPerFontObjectWhenNamesAreKept) {
  context()->contextFlags |= kKeepNamesRead;
  TestFont first("ABCDEF+Frutiger-Bold", "Frutiger", "Bold", 12);
  TestFont again("ABCDEF+Frutiger-Bold", "Frutiger", "Bold", 12);
  TestFont otherObject("ABCDEF+Frutiger-Bold", "Frutiger", "Bold", 13);
  VKPDFAddDocumentFont(context(), first.get());
  VKPDFAddDocumentFont(context(), again.get());
  VKPDFAddDocumentFont(context(), otherObject.get());
  EXPECT_NE(first->fontID, 0u);
  EXPECT_EQ(again->fontID, first->fontID);
  EXPECT_NE(otherObject->fontID, first->fontID);
  EXPECT_EQ(families()->count(), 2);

  VKFontFamily *entry = family(first->fontID);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->record.Name->cString(), "Frutiger");
  ASSERT_TRUE(entry->record.fonts);
  ASSERT_EQ(entry->record.fonts->count(), 1);
  // The style entry exists because the font has a style name. It carries the PostScript name with
  // the subset prefix, while the family above it has the plain family name.
  auto *style = static_cast<VKFontStyle *>(entry->record.fonts->objectAtIndex(0));
  EXPECT_STREQ(style->record.FontStyleName->cString(), "Bold");
  EXPECT_STREQ(style->record.PostScriptName->cString(), "ABCDEF+Frutiger-Bold");
}

// An empty style name leaves the family's fonts array unset, not merely empty, so code that walks
// the styles has to test for the array first.
TEST_F(DocumentFonts, FontsWithoutStyleGetOnlyAFamily) {
  TestFont font("Frutiger", "Frutiger", "", 5);
  VKPDFAddDocumentFont(context(), font.get());
  VKFontFamily *entry = family(font->fontID);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->record.fonts);
  // Without kept names no entry is reused.
  TestFont again("Frutiger", "Frutiger", "", 5);
  VKPDFAddDocumentFont(context(), again.get());
  // Names and object number 5 are the same as before, so the new id comes from the keep-names flag
  // being clear.
  EXPECT_NE(again->fontID, font->fontID);
}

// Object numbers and styles differ, and only the family name Minion is common to both fonts, yet
// the second font takes the first one's id.
TEST_F(DocumentFonts, IllustratorFontModeMatchesFamilyNames) {
  context()->contextFlags |= kIllustratorFontMode;
  TestFont first("Minion-Regular", "Minion", "", 1);
  TestFont second("Minion-Italic", "Minion", "Italic", 2);
  VKPDFAddDocumentFont(context(), first.get());
  VKPDFAddDocumentFont(context(), second.get());
  EXPECT_EQ(second->fontID, first->fontID);
  EXPECT_EQ(family(first->fontID)->record.flags & (1u << 5), 0u);
}

// The font has no program data at all; its kind alone must set bit 9 (value 512) of the family's
// flags, the same bit that the TrueType test below expects for an embedded program.
TEST_F(DocumentFonts, Type3FontsCountAsEmbedded) {
  TestFont font("Type3_1", "Type3_1", "", 7);
  font->fontKind = kVKFontKindType3;
  VKPDFAddDocumentFont(context(), font.get());
  VKFontFamily *entry = family(font->fontID);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->record.flags & (1u << 9), 0u);
  // Masked to bit 2 (value 4), so the other bits of secondValue may change without failing the
  // test.
  EXPECT_EQ(entry->record.secondValue & (1 << 2), 1 << 2);
  EXPECT_EQ(entry->record.fontType, kVKFontKindType3);
}

// Adding the font is enough to activate its program: cgFont is expected right after
// VKPDFAddDocumentFont, with no separate activation call.
TEST_F(DocumentFonts, EmbeddedTrueTypeProgramIsActivatedAndMeasures) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  context()->contextFlags |= kKeepNamesRead;
  TestFont font("ABCDEF+DejaVuSans", "DejaVu Sans", "", 9);
  font->fontKind = kVKFontKindTrueType;
  // Set by hand, since the test places the program on the record itself instead of going through
  // the font loader.
  font->programFlags |= kVKPDFProgramSfntRead;
  font.program(ardix::testing::kTrueTypeFontFile);
  VKPDFAddDocumentFont(context(), font.get());
  ASSERT_NE(font->cgFont, nullptr);
  VKFontFamily *entry = family(font->fontID);
  ASSERT_NE(entry, nullptr);
  // The family's type is Type0 although the font's own kind is TrueType, so the two fields cannot
  // be compared with each other.
  EXPECT_EQ(entry->record.fontType, kVKFontKindType0);
  EXPECT_NE(entry->record.flags & (1u << 9), 0u);
  // Compares addresses: the family and the font record must refer to the very same platform font,
  // not to two fonts made from one program.
  EXPECT_EQ(entry->record.fontInformation.platformObjects[0], font->cgFont);
  ASSERT_TRUE(entry->record.fontInformation.names[kVKFontNameFamily]);
  EXPECT_STREQ(entry->record.fontInformation.names[kVKFontNameFamily]->cString(), "DejaVu Sans");
  ASSERT_NE(document.document->dataRec->documentFontFiles, nullptr);
  EXPECT_EQ(document.document->dataRec->documentFontFiles->count(), 1);

  // The advance of "A" at 10 points: DejaVu Sans's 1401 units of 2048.
  const std::optional<uint32_t> glyph = font->cgFont->glyphForCharacter('A');
  ASSERT_TRUE(glyph);
  // 1401 * 10 / 2048 is about 6.8408 points; the tolerance covers floating-point rounding and
  // nothing more.
  EXPECT_NEAR(VKPDFGlyphAdvance(context(), font->cgFont, 10, *glyph), 1401.0 / 2048 * 10, 1e-9);
  EXPECT_EQ(VKPDFGlyphAdvance(context(), nullptr, 10, *glyph), 0);
  // TrueType glyph ids have 16 bits, so 1000000 lies beyond any glyph the font could have, and the
  // answer is exactly 0.
  EXPECT_EQ(VKPDFGlyphAdvance(context(), font->cgFont, 10, 1000000), 0);

  // The program is already active from adding the font, so this call answers 1 for the existing
  // platform font. The release then has to clear the field, because the record's own release still
  // follows at the end of the test.
  EXPECT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 1);
  VKPDFFontReleasePlatformFont(font.get());
  EXPECT_EQ(font->cgFont, nullptr);
}

// The second call must answer 0 again without another warning: a failed attempt is remembered on
// the font, so one broken program is reported once however often its text is met.
TEST_F(DocumentFonts, RejectedProgramIsReportedOnce) {
  TestFont font("Broken", "Broken", "", 3);
  const char garbage[] = "not a font program at all";
  // sizeof counts the terminating zero as well, which makes 26 bytes of data.
  font->programData = new VKData(garbage, sizeof garbage);
  font->fontID = 4242;
  EXPECT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 0);
  EXPECT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 0);
  const auto errors = document.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], std::make_pair(1, 12));
}

// The record says nothing about the format: both programs go in through the same fields, and
// activation has to accept either.
TEST_F(DocumentFonts, Type1AndCFFProgramsActivate) {
  for (const char *path : {ardix::testing::kType1FontFile, ardix::testing::kOpenTypeCFFFontFile}) {
    ARDIX_REQUIRE_FONT_FILE(path);
    // A new record for each program, because activation is tried once per font.
    TestFont font("C059-Roman", "C059", "", 11);
    font.program(path);
    font->fontID = 77;
    ASSERT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 1) << path;
    const std::optional<uint32_t> glyph = font->cgFont->glyphForName("A");
    ASSERT_TRUE(glyph) << path;
    // At size 1 the advance is a fraction of the em, so this asks that "A" be wider than half an
    // em in either font.
    EXPECT_GT(VKPDFGlyphAdvance(context(), font->cgFont, 1, *glyph), 0.5) << path;
  }
}

// Compares the answers kept on the font record with those of the platform font, which keeps the
// cached path from drifting away from the direct one.
TEST_F(DocumentFonts, KeptProgramAnswersMatchTheProgram) {
  for (const char *path : {ardix::testing::kType1FontFile, ardix::testing::kOpenTypeCFFFontFile,
                           ardix::testing::kTrueTypeFontFile}) {
    ARDIX_REQUIRE_FONT_FILE(path);
    TestFont font("Program", "Program", "", 12);
    font.program(path);
    font->fontID = 78;
    ASSERT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 1) << path;
    // Asked twice: the first answer comes from the program, the second
    // from what the font record kept.
    for (int round = 0; round < 2; ++round) {
      // A name the program lacks and the empty name are included, so "no glyph" has to survive
      // being kept and must not come back as glyph 0.
      for (const char *name : {"A", "g", "space", ".notdef", "nosuchglyph", ""}) {
        EXPECT_EQ(VKPDFProgramGlyphForName(font.get(), name), font->cgFont->glyphForName(name))
            << path << " " << name;
      }
      // 65535 is the largest 16-bit glyph id and 70000 lies past it, so ids outside the program's
      // range are also asked for twice.
      for (uint32_t glyph : {0u, 1u, 5u, 36u, 200u, 65535u, 70000u}) {
        // The sizes change while the glyph stays the same: a value kept from size 1 must be scaled
        // for 9.5 and 12, not returned as it is. The comparison is exact, so both paths have to
        // round alike.
        for (double size : {1.0, 9.5, 12.0}) {
          EXPECT_EQ(VKPDFProgramGlyphAdvance(context(), font.get(), size, glyph),
                    VKPDFGlyphAdvance(context(), font->cgFont, size, glyph))
              << path << " glyph " << glyph << " at " << size;
        }
      }
    }
    // Releasing the platform font also drops the kept answers. Glyph 36 and "A" were asked for in
    // the rounds above, so the 0 and the empty result show that no old answer outlives its
    // program.
    VKPDFFontReleasePlatformFont(font.get());
    EXPECT_EQ(font->programGlyphs, nullptr);
    EXPECT_EQ(VKPDFProgramGlyphAdvance(context(), font.get(), 10, 36), 0);
    EXPECT_EQ(VKPDFProgramGlyphForName(font.get(), "A"), std::nullopt);
  }
}

// The page views draw a Wingdings font's text at the family's private-use
// values (a "y" at U+F079): an activated program of a symbol family answers
// to them with the glyphs of the characters, where a program of any other
// family gains nothing.
TEST_F(DocumentFonts, SymbolFamilyProgramsAnswerToTheFamilysValues) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  // All cases load the same font file, so the family name alone decides whether the private-use
  // values are answered.
  const struct {
    const char *family;
    bool answers;
  } cases[] = {{"Wingdings", true}, {"Wingdings 2", true}, {"DejaVu Sans", false}};
  int32_t id = 90;
  for (const auto &c : cases) {
    TestFont font("ABCDEF+Program", c.family, "", id);
    font.program(ardix::testing::kTrueTypeFontFile);
    font->fontID = static_cast<uint32_t>(id++);
    ASSERT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 1) << c.family;
    for (const char32_t character : {U'y', U'\u00A2'}) {
      const std::optional<uint32_t> glyph = font->cgFont->glyphForCharacter(character);
      ASSERT_TRUE(glyph) << c.family;
      // Adding 0xF000 takes "y" (0x79) to 0xF079 and U+00A2 to 0xF0A2.
      const std::optional<uint32_t> atValue = font->cgFont->glyphForCharacter(0xF000 + character);
      EXPECT_EQ(atValue, c.answers ? glyph : std::nullopt) << c.family;
    }
  }
}

// A page whose fonts embed programs of installed faces, in the order given:
// each a TrueType font of the base font name with its program (the whole
// file), showing "Ab".
std::string pageWithEmbeddedFonts(const std::vector<std::pair<std::string, std::string>> &fonts) {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string resources;
  std::string content;
  std::string unusedWidths;
  // Zeros for the 32 codes 66 to 97. With "A" (65) before them and "b" (98) after them the array
  // has 34 entries, as FirstChar 65 and LastChar 98 require.
  for (int code = 66; code < 98; ++code) unusedWidths += " 0";
  // Each font takes three numbers in a row, for program, descriptor and font. The font objects are
  // thus 12, 15, 18 and 21, the numbers by which the test below finds them.
  int number = 10;
  for (size_t index = 0; index < fonts.size(); ++index) {
    std::ifstream file(fonts[index].second, std::ios::binary);
    const std::string program{std::istreambuf_iterator<char>(file), {}};
    const std::string size = std::to_string(program.size());
    // The program is written without a filter, so Length and Length1 are both the file's size.
    pdf.addObject(number, "<< /Length " + size + " /Length1 " + size + " >>\nstream\n" + program +
                              "\nendstream");
    pdf.addObject(number + 1, "<< /Type /FontDescriptor /FontName /" + fonts[index].first +
                                  " /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0"
                                  " /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80"
                                  " /FontFile2 " +
                                  std::to_string(number) + " 0 R >>");
    // 684 is the "A" of DejaVu Sans, 1401 of 2048 units in thousandths of an em. The same widths
    // are written whichever program is embedded.
    pdf.addObject(number + 2, "<< /Type /Font /Subtype /TrueType /BaseFont /" + fonts[index].first +
                                  " /FirstChar 65 /LastChar 98 /Widths [684" + unusedWidths +
                                  " 613] /Encoding /WinAnsiEncoding"
                                  " /FontDescriptor " +
                                  std::to_string(number + 1) + " 0 R >>");
    resources += " /F" + std::to_string(index) + " " + std::to_string(number + 2) + " 0 R";
    // Baselines go down in steps of 20 from 700. The index is unsigned, so the 36th font sits at 0
    // and one more would wrap to a huge number.
    content += "BT /F" + std::to_string(index) + " 12 Tf 72 " + std::to_string(700 - 20 * index) +
               " Td (Ab) Tj ET\n";
    number += 3;
  }
  pdf.addObject(
      4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  pdf.addObject(3,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                " /Resources << /Font <<" +
                    resources + " >> >> >>");
  pdf.endRevision();
  return pdf.text();
}

// Two subsets of one installed face (here the DejaVu Sans and DejaVu Serif
// programs, both named DejaVuSans) are two fonts: the second does not share
// the installed family's font id, to whose name the first subset's program
// is bound, but has a document font of its own bound to its own program. A
// second font object of the first program keeps the family's id, and so
// does a bold face of the family (bound to the id under its own name).
TEST(DocumentFontsRead, EverySubsetOfAnInstalledFaceDrawsWithItsOwnProgram) {
  const char *sans = ardix::testing::kTrueTypeFontFile;
  // The serif and bold faces are looked for in the folder of the sans file.
  const std::string folder = std::filesystem::path(sans).parent_path().string();
  const std::string serif = folder + "/DejaVuSerif.ttf";
  const std::string bold = folder + "/DejaVuSans-Bold.ttf";
  for (const std::string &path : {std::string(sans), serif, bold})
    ARDIX_REQUIRE_FONT_FILE(path.c_str());
  OpenedDocument opened(pageWithEmbeddedFonts({{"ABCDEF+DejaVuSans", sans},
                                               {"GHIJKL+DejaVuSans", serif},
                                               {"MNOPQR+DejaVuSans", sans},
                                               {"STUVWX+DejaVuSans-Bold", bold}}));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  VKPDFContext *context = opened.document->context();
  // Keyed by object number, so the checks do not depend on the order in which the cache holds the
  // fonts.
  std::map<int32_t, const VKPDFFont *> byObject;
  for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceFont); ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (font != nullptr) byObject[font->objectRef.number] = font;
  }
  ASSERT_EQ(byObject.size(), 4u);
  // Indexing the map adds a null for a number it lacks, so the count is checked before this line
  // and the pointers after it.
  const VKPDFFont *first = byObject[12], *second = byObject[15], *again = byObject[18],
                  *boldFace = byObject[21];
  ASSERT_TRUE(first && second && again && boldFace);
  EXPECT_NE(second->fontID, first->fontID);
  EXPECT_EQ(again->fontID, first->fontID);
  EXPECT_EQ(boldFace->fontID, first->fontID);

  // The program the page views find for each font: the first file bound to
  // its id under its name.
  const VKArray *files = opened.document->dataRec->documentFontFiles;
  ASSERT_NE(files, nullptr);
  const auto programOf = [files](const VKPDFFont *font) -> std::string {
    char name[kVKPDFFontTextSize * 4];
    VKPDFFontNameUTF8(&font->baseFont, name, sizeof name);
    for (int64_t index = 0; index < files->count(); ++index) {
      const auto *file = static_cast<const VKFontFile *>(files->objectAtIndex(index));
      // The id alone is not enough: the bold face shares its id with the first font, and only the
      // name leads to its own program.
      if (file->embeddedFontID != font->fontID || file->embeddedFontName != name) continue;
      const VKFontFace *face = file->faceAt(0);
      return face != nullptr && face->font != nullptr ? face->font->postScriptName() : "";
    }
    return "";
  };
  // These names come from the programs themselves, not from the PDF. The second font is called
  // DejaVuSans in the file, so the answer DejaVuSerif proves which program is bound to it.
  EXPECT_EQ(programOf(first), "DejaVuSans");
  EXPECT_EQ(programOf(second), "DejaVuSerif");
  EXPECT_EQ(programOf(again), "DejaVuSans");
  EXPECT_EQ(programOf(boldFace), "DejaVuSans-Bold");
}

TEST(VKPDFDocumentFontsWithoutContext, GetsTheDefaultFontID) {
  auto font = std::make_unique<VKPDFFont>();
  VKPDFFontInit(font.get());
  // A value other than 0 beforehand shows that the call really writes the default id.
  font->fontID = 99;
  VKPDFAddDocumentFont(nullptr, font.get());
  EXPECT_EQ(font->fontID, 0u);
  VKPDFFontRelease(font.get());
}

}  // namespace
