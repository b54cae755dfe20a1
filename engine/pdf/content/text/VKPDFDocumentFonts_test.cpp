#include "engine/pdf/content/text/VKPDFDocumentFonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKFontNames.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "platform/text/Font.h"
#include "testing/TestFonts.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

constexpr uint32_t kKeepNamesRead = 1u << 1;
constexpr uint32_t kIllustratorFontMode = 1u << 2;

std::string minimalFile() {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.endRevision();
  return pdf.text();
}

// A PDF font that no installed font resolved, released with the test.
struct TestFont {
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
  ~TestFont() { VKPDFFontRelease(font.get()); }
  VKPDFFont *operator->() const { return font.get(); }
  VKPDFFont *get() const { return font.get(); }

  void program(const char *path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    font->programData = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
    font->programSize = static_cast<uint32_t>(bytes.size());
  }

  std::unique_ptr<VKPDFFont> font = std::make_unique<VKPDFFont>();
};

struct DocumentFonts : ::testing::Test {
  DocumentFonts() : document(minimalFile()) {}
  VKPDFContext *context() { return document.document->context(); }
  VKBinaryDict *families() { return document.document->dataRec->fontFamilies; }
  VKFontFamily *family(uint32_t id) {
    return static_cast<VKFontFamily *>(families()->objectForKey(static_cast<int32_t>(id)));
  }
  OpenedDocument document;
};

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
  auto *style = static_cast<VKFontStyle *>(entry->record.fonts->objectAtIndex(0));
  EXPECT_STREQ(style->record.FontStyleName->cString(), "Bold");
  EXPECT_STREQ(style->record.PostScriptName->cString(), "ABCDEF+Frutiger-Bold");
}

TEST_F(DocumentFonts, FontsWithoutStyleGetOnlyAFamily) {
  TestFont font("Frutiger", "Frutiger", "", 5);
  VKPDFAddDocumentFont(context(), font.get());
  VKFontFamily *entry = family(font->fontID);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->record.fonts);
  // Without kept names no entry is reused.
  TestFont again("Frutiger", "Frutiger", "", 5);
  VKPDFAddDocumentFont(context(), again.get());
  EXPECT_NE(again->fontID, font->fontID);
}

TEST_F(DocumentFonts, IllustratorFontModeMatchesFamilyNames) {
  context()->contextFlags |= kIllustratorFontMode;
  TestFont first("Minion-Regular", "Minion", "", 1);
  TestFont second("Minion-Italic", "Minion", "Italic", 2);
  VKPDFAddDocumentFont(context(), first.get());
  VKPDFAddDocumentFont(context(), second.get());
  EXPECT_EQ(second->fontID, first->fontID);
  EXPECT_EQ(family(first->fontID)->record.flags & (1u << 5), 0u);
}

TEST_F(DocumentFonts, Type3FontsCountAsEmbedded) {
  TestFont font("Type3_1", "Type3_1", "", 7);
  font->fontKind = kVKFontKindType3;
  VKPDFAddDocumentFont(context(), font.get());
  VKFontFamily *entry = family(font->fontID);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->record.flags & (1u << 9), 0u);
  EXPECT_EQ(entry->record.secondValue & (1 << 2), 1 << 2);
  EXPECT_EQ(entry->record.fontType, kVKFontKindType3);
}

TEST_F(DocumentFonts, EmbeddedTrueTypeProgramIsActivatedAndMeasures) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  context()->contextFlags |= kKeepNamesRead;
  TestFont font("ABCDEF+DejaVuSans", "DejaVu Sans", "", 9);
  font->fontKind = kVKFontKindTrueType;
  font->programFlags |= kVKPDFProgramSfntRead;
  font.program(ardix::testing::kTrueTypeFontFile);
  VKPDFAddDocumentFont(context(), font.get());
  ASSERT_NE(font->cgFont, nullptr);
  VKFontFamily *entry = family(font->fontID);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->record.fontType, kVKFontKindType0);
  EXPECT_NE(entry->record.flags & (1u << 9), 0u);
  EXPECT_EQ(entry->record.fontInformation.platformObjects[0], font->cgFont);
  ASSERT_TRUE(entry->record.fontInformation.names[kVKFontNameFamily]);
  EXPECT_STREQ(entry->record.fontInformation.names[kVKFontNameFamily]->cString(), "DejaVu Sans");
  ASSERT_NE(document.document->dataRec->documentFontFiles, nullptr);
  EXPECT_EQ(document.document->dataRec->documentFontFiles->count(), 1);

  // The advance of "A" at 10 points: DejaVu Sans's 1401 units of 2048.
  const std::optional<uint32_t> glyph = font->cgFont->glyphForCharacter('A');
  ASSERT_TRUE(glyph);
  EXPECT_NEAR(VKPDFGlyphAdvance(context(), font->cgFont, 10, *glyph), 1401.0 / 2048 * 10, 1e-9);
  EXPECT_EQ(VKPDFGlyphAdvance(context(), nullptr, 10, *glyph), 0);
  EXPECT_EQ(VKPDFGlyphAdvance(context(), font->cgFont, 10, 1000000), 0);

  EXPECT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 1);
  VKPDFFontReleasePlatformFont(font.get());
  EXPECT_EQ(font->cgFont, nullptr);
}

TEST_F(DocumentFonts, RejectedProgramIsReportedOnce) {
  TestFont font("Broken", "Broken", "", 3);
  const char garbage[] = "not a font program at all";
  font->programData = new VKData(garbage, sizeof garbage);
  font->fontID = 4242;
  EXPECT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 0);
  EXPECT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 0);
  const auto errors = document.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], std::make_pair(1, 12));
}

TEST_F(DocumentFonts, Type1AndCFFProgramsActivate) {
  for (const char *path : {ardix::testing::kType1FontFile, ardix::testing::kOpenTypeCFFFontFile}) {
    ARDIX_REQUIRE_FONT_FILE(path);
    TestFont font("C059-Roman", "C059", "", 11);
    font.program(path);
    font->fontID = 77;
    ASSERT_EQ(VKPDFActivateEmbeddedFont(context(), font.get()), 1) << path;
    const std::optional<uint32_t> glyph = font->cgFont->glyphForName("A");
    ASSERT_TRUE(glyph) << path;
    EXPECT_GT(VKPDFGlyphAdvance(context(), font->cgFont, 1, *glyph), 0.5) << path;
  }
}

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
      for (const char *name : {"A", "g", "space", ".notdef", "nosuchglyph", ""}) {
        EXPECT_EQ(VKPDFProgramGlyphForName(font.get(), name), font->cgFont->glyphForName(name))
            << path << " " << name;
      }
      for (uint32_t glyph : {0u, 1u, 5u, 36u, 200u, 65535u, 70000u}) {
        for (double size : {1.0, 9.5, 12.0}) {
          EXPECT_EQ(VKPDFProgramGlyphAdvance(context(), font.get(), size, glyph),
                    VKPDFGlyphAdvance(context(), font->cgFont, size, glyph))
              << path << " glyph " << glyph << " at " << size;
        }
      }
    }
    VKPDFFontReleasePlatformFont(font.get());
    EXPECT_EQ(font->programGlyphs, nullptr);
    EXPECT_EQ(VKPDFProgramGlyphAdvance(context(), font.get(), 10, 36), 0);
    EXPECT_EQ(VKPDFProgramGlyphForName(font.get(), "A"), std::nullopt);
  }
}

TEST(VKPDFDocumentFontsWithoutContext, GetsTheDefaultFontID) {
  auto font = std::make_unique<VKPDFFont>();
  VKPDFFontInit(font.get());
  font->fontID = 99;
  VKPDFAddDocumentFont(nullptr, font.get());
  EXPECT_EQ(font->fontID, 0u);
  VKPDFFontRelease(font.get());
}

}  // namespace
