/*
 * Checks how PDF fonts are matched to installed fonts and recorded as document font families. Each
 * test opens a small document, builds fonts by hand, passes them to VKPDFResolveSystemFont and
 * reads the outcome from the font and, where a family was made, from the document data. The fontID
 * set on a font is the key of its family in the fontFamilies dictionary, which links the two.
 * Results depend on the fonts of the machine, so tests that need DejaVu Sans skip themselves
 * without it.
 */
#include "engine/pdf/content/fonts/VKPDFSystemFonts.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "platform/text/InstalledFonts.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

// A catalog with an empty page tree: no page brings in fonts, so the family counts below come from
// the tests' own calls alone.
std::string minimalFile() {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.endRevision();
  return pdf.text();
}

// An empty name skips both naming calls and leaves the font as VKPDFFontInit made it, which is how
// a test gets an unnamed font.
std::unique_ptr<VKPDFFont> fontNamed(const char *name) {
  auto font = std::make_unique<VKPDFFont>();
  VKPDFFontInit(font.get());
  if (name[0] != '\0') {
    VKPDFSetFontName(&font->baseFont, name);
    VKPDFDeriveFontNames(nullptr, font.get());
  }
  return font;
}

TEST(VKPDFSystemFonts, TwoFontsOfOneInstalledFamilyGiveOneFamilyWithTwoStyles) {
  if (!ardix::platform::InstalledFontWithPostScriptName("DejaVuSans") ||
      !ardix::platform::InstalledFontWithPostScriptName("DejaVuSans-Bold")) {
    GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  auto regular = fontNamed("DejaVuSans");
  // The six capitals and plus sign are a PDF subset tag. The style found below is named
  // DejaVuSans-Bold, so the tag must not take part in the match.
  auto bold = fontNamed("ABCDEF+DejaVuSans-Bold");
  EXPECT_EQ(VKPDFResolveSystemFont(context, regular.get(), 0), 1);
  EXPECT_EQ(VKPDFResolveSystemFont(context, bold.get(), 0), 1);
  EXPECT_NE(regular->fontID, 0u);
  EXPECT_EQ(regular->fontID, bold->fontID);
  VKBinaryDict *families = document.document->dataRec->fontFamilies;
  ASSERT_NE(families, nullptr);
  ASSERT_EQ(families->count(), 1);
  auto *family =
      static_cast<VKFontFamily *>(families->objectForKey(static_cast<int32_t>(regular->fontID)));
  ASSERT_NE(family, nullptr);
  EXPECT_STREQ(family->record.Name->cString(), "DejaVu Sans");
  ASSERT_TRUE(family->record.fonts);
  ASSERT_EQ(family->record.fonts->count(), 2);
  // Styles stand in the order they were resolved: regular at 0, bold at 1. With addAllStyles 0 the
  // family's other installed members stay out, hence the count of 2.
  auto *second = static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(1));
  EXPECT_STREQ(second->record.PostScriptName->cString(), "DejaVuSans-Bold");

  // Resolving again answers at once.
  EXPECT_EQ(VKPDFResolveSystemFont(context, bold.get(), 0), 1);
  EXPECT_EQ(families->count(), 1);
}

// A built-in preview read makes a family of its own for each font; the
// flags follow the read and the font: not an Illustrator read (5), a width
// range (6), embedded for a Type 3 font (9, and bit 2 of the second word).
TEST(VKPDFSystemFonts, PreviewReadsMakeFamiliesOfTheirOwnAndFlagsFollowTheFont) {
  if (!ardix::platform::InstalledFontWithPostScriptName("DejaVuSans")) {
    GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  auto plain = fontNamed("DejaVuSans");
  ASSERT_EQ(VKPDFResolveSystemFont(context, plain.get(), 0), 1);
  // Set only after the plain font is resolved, so that one context yields both an ordinary family
  // and a preview one to compare.
  context->contextFlags |= 1u << 1;  // built-in preview read
  auto type3 = fontNamed("DejaVuSans");
  type3->fontKind = kVKFontKindType3;
  type3->programFlags |= kVKPDFProgramFirstChar;
  ASSERT_EQ(VKPDFResolveSystemFont(context, type3.get(), 0), 1);
  EXPECT_NE(type3->fontID, plain->fontID);
  VKBinaryDict *families = document.document->dataRec->fontFamilies;
  ASSERT_EQ(families->count(), 2);
  // An id without a family reads as 0, so a lookup that fails shows up in the checks for set bits
  // instead of crashing.
  const auto flagsOf = [&](uint32_t id) {
    auto *family = static_cast<VKFontFamily *>(families->objectForKey(static_cast<int32_t>(id)));
    return family != nullptr ? family->record.flags : 0u;
  };
  EXPECT_NE(flagsOf(plain->fontID) & (1u << 5), 0u);
  EXPECT_EQ(flagsOf(plain->fontID) & ((1u << 6) | (1u << 9)), 0u);
  EXPECT_NE(flagsOf(type3->fontID) & (1u << 6), 0u);
  EXPECT_NE(flagsOf(type3->fontID) & (1u << 9), 0u);
  auto *family =
      static_cast<VKFontFamily *>(families->objectForKey(static_cast<int32_t>(type3->fontID)));
  // Compares the whole word, 4, so a stray extra bit fails too.
  EXPECT_EQ(family->record.secondValue, 1 << 2);
  ASSERT_TRUE(family->record.fonts);
  ASSERT_EQ(family->record.fonts->count(), 1);
  auto *style = static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(0));
  EXPECT_NE(style->record.flags & (1u << 9), 0u);
  EXPECT_EQ(style->record.secondValue, 1 << 2);
}

// The font of invisible OCR text is looked for as ArialUnicodeMS.
TEST(VKPDFSystemFonts, OCRTextFontIsLookedForAsArialUnicode) {
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  auto ocr = fontNamed("HiddenHorzOCR");
  const int32_t resolved = VKPDFResolveSystemFont(context, ocr.get(), 0);
  char name[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&ocr->baseFont, name, sizeof name);
  EXPECT_STREQ(name, "ArialUnicodeMS");
  // The name is replaced whether or not the font is installed; only the return value depends on
  // the machine.
  EXPECT_EQ(resolved,
            ardix::platform::InstalledFontWithPostScriptName("ArialUnicodeMS").has_value() ? 1 : 0);
}

TEST(VKPDFSystemFonts, FontsThatAreNotInstalledStayUnresolvedAndUnnamedFontsGetNames) {
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  auto missing = fontNamed("NoSuchFontAnywhere-Bold");
  EXPECT_EQ(VKPDFResolveSystemFont(context, missing.get(), 0), 0);
  EXPECT_EQ(missing->fontID, 0u);
  EXPECT_EQ(VKPDFResolveSystemFont(nullptr, missing.get(), 0), 0);

  auto unnamed = fontNamed("");
  unnamed->fontKind = 1;
  // The result is 0, yet the name is still written to the font: kind 1 gives "TrueType", and the
  // first such font in this context gets number 1.
  EXPECT_EQ(VKPDFResolveSystemFont(context, unnamed.get(), 0), 0);
  char name[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&unnamed->baseFont, name, sizeof name);
  EXPECT_STREQ(name, "TrueType_1");
}

}  // namespace
