#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"

#include <gtest/gtest.h>

#include "engine/pdf/file/document/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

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
  EXPECT_DOUBLE_EQ(VKPDFMeasureSpaceWidth(context, &entry), 2.7775);
  EXPECT_DOUBLE_EQ(entry.defaultSpaceWidth, 2.7775);
  EXPECT_EQ(context->fonts.defaultFontUsed, 1);
  EXPECT_EQ(entry.fontID, context->fonts.defaultFontID);

  VKPDFSpaceWidthEntry given = {};
  given.fontSize = 10;
  given.givenSpaceWidth = 3.5;
  EXPECT_DOUBLE_EQ(VKPDFMeasureSpaceWidth(nullptr, &given), 3.5);
}

TEST(VKPDFTextMetrics, TheDefaultFontIsChosenOnce) {
  OpenedDocument document(minimalFile());
  VKPDFContext *context = document.document->context();
  const int32_t first = VKPDFDefaultFontID(context);
  EXPECT_EQ(VKPDFDefaultFontID(context), first);
  if (first != 0) {
    EXPECT_EQ(document.document->dataRec->defaultCharAttribs.appliedFont, first);
  }
  EXPECT_EQ(VKPDFDefaultFontID(nullptr), 0);
}

TEST(VKPDFTextMetrics, FixedWidthsOfUnicodeSpaces) {
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(0x2003, 12), 12);
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(0x200A, 12), 1);
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(0x2002, 12), 6);
  EXPECT_DOUBLE_EQ(VKPDFFixedSpaceWidth(u'a', 12), 0);
}

}  // namespace
