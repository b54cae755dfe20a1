/*
 * Checks how text is measured for PDF content: space widths, character widths, ascents and the
 * choice of a default font. Apart from the fixed-width case, the tests open a small document
 * without pages and call the measuring functions on its context. A chosen default font is kept in
 * that context and in the document record, so these tests each open a document of their own.
 * Checks that need an installed font stand behind a condition.
 */
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"

#include <gtest/gtest.h>

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/TestFonts.h"

namespace {

// The attribute id of AppliedFont in the text defaults.
constexpr int32_t kAppliedFontAttribute = 6955;

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

// A catalog with an empty page tree: the document brings no font, so results come from the
// built-in fallbacks or from the machine's fonts.
std::string minimalFile() {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.endRevision();
  return pdf.text();
}

TEST(VKPDFTextMetrics, SpaceWidthWithoutAFontAtTenPoints) {
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  VKPDFSpaceWidthEntry entry = {};
  entry.fontSize = 10;
  // Without a font a space is 0.27775 of the size, so ten points give 2.7775.
  EXPECT_DOUBLE_EQ(VKPDFMeasureSpaceWidth(context, &entry), 2.7775);
  EXPECT_DOUBLE_EQ(entry.defaultSpaceWidth, 2.7775);
  EXPECT_EQ(context->content->fonts.defaultFontUsed, 1);
  EXPECT_EQ(entry.fontID, context->content->fonts.defaultFontID);

  VKPDFSpaceWidthEntry given = {};
  given.fontSize = 10;
  given.givenSpaceWidth = 3.5;
  // A width already given comes back as it stands, and the null context shows that none is needed
  // for it.
  EXPECT_DOUBLE_EQ(VKPDFMeasureSpaceWidth(nullptr, &given), 3.5);
}

TEST(VKPDFTextMetrics, TheDefaultFontIsChosenOnce) {
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  const int32_t first = VKPDFDefaultFontID(context);
  EXPECT_EQ(VKPDFDefaultFontID(context), first);
  // An id of 0 names no font, so the records are compared only where one was chosen.
  if (first != 0) {
    VKDocumentDataRec *rec = document.document->dataRec;
    EXPECT_EQ(rec->defaultCharAttribs.appliedFont, first);
    EXPECT_EQ(rec->defaultFontID, first);
    // The text defaults name the chosen font as well.
    double appliedFont = 0;
    ASSERT_NE(VKGetAttribute(rec->textDefaults, kAppliedFontAttribute, &appliedFont), nullptr);
    EXPECT_EQ(appliedFont, first);
  }
  EXPECT_EQ(VKPDFDefaultFontID(nullptr), 0);
}

TEST(VKPDFTextMetrics, FixedWidthsOfUnicodeSpaces) {
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(0x2003, 12), 12);
  // This space is a twelfth of the size, the one below half of it; a character that is no fixed
  // space gives 0.
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(0x200A, 12), 1);
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(0x2002, 12), 6);
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(u'a', 12), 0);
}

// DejaVu Sans: 2048 units per em, ascent 1901, space 651, "M" 1767 (its
// hhea and hmtx tables).
TEST(VKPDFTextMetrics, InstalledFontsMeasureSpacesCharactersAndAscent) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  VKPDFSpaceWidthEntry entry = {};
  entry.fontID = 1;
  entry.fontSize = 10;
  VKPDFSetFontName(&entry.fontName, "DejaVuSans");
  // 651 units at ten points: 6510 / 2048, about 3.179.
  EXPECT_NEAR(VKPDFMeasureSpaceWidth(context, &entry), 6510.0 / 2048, 1e-9);
  // The fallback width is filled in too, although the font supplied the result.
  EXPECT_DOUBLE_EQ(entry.defaultSpaceWidth, 2.7775);

  VKPDFMeasuredRun run = {};
  run.flags = kVKPDFMeasureWithPlatform;
  run.fontSize = 20;
  VKPDFSetFontName(&run.fontName, "DejaVuSans");
  EXPECT_NEAR(VKPDFMeasureCharWidth(context, &run, u'M'), 1767.0 * 20 / 2048, 1e-9);
  EXPECT_DOUBLE_EQ(VKPDFMeasureCharWidth(context, &run, 0x2003), 20);
  // Without the platform flag the installed font is not asked, and the width is 0.
  run.flags = 0;
  EXPECT_EQ(VKPDFMeasureCharWidth(context, &run, u'M'), 0);
  run.flags = kVKPDFMeasureWithPlatform;
  VKPDFSetFontName(&run.fontName, "MinionPro-NotInstalled");
  EXPECT_EQ(VKPDFMeasureCharWidth(context, &run, u'M'), 0);

  VKPDFAscentRun first = {};
  first.fontSize = 10;
  VKPDFSetFontName(&first.fontName, "DejaVuSans");
  // 1901 units at ten points: 19010 / 2048, about 9.282.
  EXPECT_NEAR(VKPDFComputeTextAscent(context, &first), 19010.0 / 2048, 1e-9);
}

TEST(VKPDFTextMetrics, AscentWithoutAnInstalledFont) {
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  VKPDFAscentRun run = {};
  VKPDFSetFontName(&run.fontName, "MinionPro-NotInstalled");
  // No size at all: 12 points.
  EXPECT_DOUBLE_EQ(VKPDFComputeTextAscent(context, &run), 9.0);
  run.scaledSizes[1] = 20;
  // The first scaled size is zero, so the second counts: three quarters of 20 is 15.
  EXPECT_DOUBLE_EQ(VKPDFComputeTextAscent(context, &run), 15.0);
  run.unitsPerEm = 1000;
  run.programAscents[0] = 700;
  run.programAscents[1] = 800;
  // The font program's ascents now replace the three-quarter rule: 800 / 1000 * 20 is 16, where
  // 700 would give 14.
  EXPECT_DOUBLE_EQ(VKPDFComputeTextAscent(context, &run), 16.0);
}

TEST(VKPDFTextMetrics, ATextFrameTakesTheSystemFontWhenThereIsNoDefault) {
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(document.document->dataRec));
  // A kind that is no text frame must leave the default unset.
  item->record.itemKind = kVKPageItemTextFrame - 1;
  VKPDFUseTypingFontAsDefault(context, item.get());
  EXPECT_EQ(context->content->fonts.defaultFontID, 0);
  item->record.itemKind = kVKPageItemTextFrame;
  VKPDFUseTypingFontAsDefault(context, item.get());
  if (context->content->fonts.defaultFontID == 0) GTEST_SKIP() << "no fonts installed";
  EXPECT_TRUE(context->content->fonts.defaultFontName);
  const int32_t chosen = context->content->fonts.defaultFontID;
  EXPECT_EQ(document.document->dataRec->defaultFontID, chosen);
  // A second call must keep the font chosen by the first.
  VKPDFUseTypingFontAsDefault(context, item.get());
  EXPECT_EQ(context->content->fonts.defaultFontID, chosen);
}

}  // namespace
