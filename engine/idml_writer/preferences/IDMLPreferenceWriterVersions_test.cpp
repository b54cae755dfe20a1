// The export and layout elements of Preferences.xml for each target
// version: attribute set, order and spelling, pinned by a digest of the
// written text (printed on a mismatch) for records with a value in every
// field.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKDocumentData.h"

namespace {

using ardix::testing::WriterWithStream;

// The returned string carries the reference from new, which passes to the record field it is
// stored in.
VKString *text(const char *value) { return new VKString(value); }

// Both strings lose their first reference at the end of each pass and stay alive through the list.
// The order is kept, and it matters, because the digests cover the joined paths.
VKArray *paths(const char *first, const char *second) {
  auto *list = new VKArray();
  for (const char *path : {first, second}) {
    auto item = VKRef<VKString>::adopt(new VKString(path));
    list->addObject(item.get());
  }
  return list;
}

// Each text contains its own index, for example a0&" and a1&", so two swapped attributes change
// the digest. The ampersand and the quote bring the escaping into it as well.
void fillAccessibility(VKEpubAccessibility *accessibility) {
  for (int32_t place = 0; place < VKEpubAccessibility::kTextCount; ++place) {
    const std::string value = "a" + std::to_string(place) + "&\"";
    accessibility->texts[place] = new VKString(value.c_str());
  }
  accessibility->EpubCreatePageNavigation = 1;
}

// Values are picked to be visible in the output: names with spaces or markup characters, and
// margins that all differ. Changing a value here changes the digests of the targets that write it,
// and those then have to be taken anew from the printed text.
void fill(VKDocumentDataRec *record) {
  VKEPubExportPreference &epub = record->ePubExportPreference;
  // A mixed pattern, 0101 1010 0101 1010 0101 in binary, so that flags written as true and flags
  // written as false both occur.
  epub.flags = 0x5A5A5u;
  epub.EpubPublisher = text("P&Q");
  epub.ExportOrder = 1;
  epub.EpubCover = 2;
  epub.CoverImageFile = text("/a b/c.jpg");
  epub.BulletExportOption = 1;
  epub.NumberedListExportOption = 2;
  epub.LeftMargin = 1.5;
  epub.RightMargin = 2.5;
  epub.TopMargin = 3.5;
  epub.BottomMargin = 4.5;
  epub.ImagePageBreak = 2;
  epub.ImageExportResolution = 150;
  epub.CustomImageSizeOption = 1;
  epub.ImageAlignment = 2;
  epub.ImageSpaceBefore = 6;
  epub.ImageSpaceAfter = 7;
  epub.ImageConversion = 3;
  epub.GIFOptionsPalette = 2;
  epub.JPEGOptionsQuality = 3;
  epub.JPEGOptionsFormat = 1;
  epub.Level = 4;
  epub.ParagraphStyleName = text("Body");
  epub.MarginUnit = 1;
  epub.CSSExportOption = 2;
  epub.ExternalStyleSheets = paths("x.css", "y z.css");
  epub.Version = 2;
  epub.EpubTitle = text("Title <1>");
  epub.EpubCreator = text("Creator");
  epub.EpubDate = text("2020");
  epub.FootnotePlacement = 1;
  fillAccessibility(&epub.accessibility);

  VKEPubFixedLayoutExportPreference &fixed = record->ePubFixedLayoutExportPreference;
  fixed.EpubCover = 3;
  fixed.ImageExportResolution = 300;
  fixed.GIFOptionsInterlaced = 1;
  fixed.Level = 2;
  fixed.Javascripts = paths("a.js", "b.js");
  fixed.EpubSubject = text("S");
  fixed.EpubPageRange = text("1-3");
  fixed.EpubSpreadControlOptions = 2;
  fixed.EpubNavigationStyles = 3;
  fixed.EpubPageRangeFormat = 1;
  fixed.Id = text("urn:x");
  fixed.TocStyleName = text("Toc");
  fillAccessibility(&fixed.accessibility);

  VKHTMLExportPreference &html = record->htmlExportPreference;
  html.flags = 0x5A5;
  html.CustomImageSizeOption = 1;
  html.ExportOrder = 2;
  html.ImageExportOption = 1;
  html.ImageExportResolution = 96;
  // A field of its own here, whereas the EPub record keeps the setting of that name as a bit in
  // its flags.
  html.PreserveLayoutAppearence = 1;
  html.ImageSpaceBefore = 2;
  html.Level = 3;
  html.LeftMargin = 9;
  html.SpaceUnit = 1;
  html.UseSVGAs = 0;
  html.ServerPath = text("http://s/p q");
  html.JavascriptURL = paths("u.js", "v.js");
  html.ExternalStyleSheets = paths("s.css", "t.css");
}

// FNV-1a, a digest that does not depend on the platform.
uint64_t digest(const std::string &bytes) {
  uint64_t hash = 1469598103934665603ull;
  // Read as unsigned char so that bytes above 0x7F, as in UTF-8 text, are not sign-extended where
  // char is signed.
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

// Equal digests are meaningful: 2560 and 3072 must give exactly the same text. The other targets
// each have a digest of their own, so the text changes at least once between neighbours.
TEST(ExportPreferenceVersions, AttributeSetsAndOrders) {
  const struct {
    int32_t version;
    uint64_t expected;
  } kCases[] = {
      {2048, 0xcc5687f0d13d804full}, {2304, 0x377e217c1754e5a7ull}, {2560, 0x3159ab222f4782d8ull},
      {3072, 0x3159ab222f4782d8ull}, {3328, 0x5edb6b0f3e82c9acull}, {3344, 0x115fe8980b86a478ull},
      {3840, 0xc1595f8b877d8ac2ull}, {4864, 0x20a19f6e56986ea2ull},
  };
  for (const auto &item : kCases) {
    WriterWithStream subject(item.version);
    // No document defaults are loaded first, so a change to those defaults does not disturb these
    // digests.
    fill(subject.record());
    subject.writer->documentData = subject.record();
    // The three elements go into one stream and share one digest, so the order of these calls is
    // part of the expected value.
    subject.writer->preferenceWriter->writeEPubFixedLayoutExportPreference();
    subject.writer->preferenceWriter->writeEPubExportPreference();
    subject.writer->preferenceWriter->writeHTMLExportPreference();
    const std::string &written = subject.output();
    EXPECT_EQ(digest(written), item.expected) << item.version << "\n" << written;
  }
}

// The rows separate two causes of change. 2304 and 3328 with the same flags share a digest, so the
// target makes no difference there, while 3344 does. The second row keeps target 2304 and clears
// only bits 1 and 8 (0x3FF against 0x2FD), so its different digest comes from the flags alone.
TEST(LayoutPreferenceVersions, AttributeSetsAndOrders) {
  const struct {
    int32_t version;
    uint32_t documentFlags;
    uint64_t expected;
  } kCases[] = {
      {2304, 0x3FF, 0x929d45d4c836ad64ull}, {2304, 0x2FD, 0xdb308769e9012995ull},
      {3328, 0x3FF, 0x929d45d4c836ad64ull}, {3344, 0x3FF, 0x2da07419795dd33cull},
      {4864, 0x155, 0x2ab3d7881053f86eull},
  };
  for (const auto &item : kCases) {
    WriterWithStream subject(item.version);
    VKDocumentDataRec *record = subject.record();
    VKDocumentPreference &document = record->documentPreference;
    document.flags = item.documentFlags;
    document.PageWidth = 612;
    // The half point shows that fractions are kept: a height cut to 792 would change the digest.
    document.PageHeight = 792.5;
    document.DocumentBleedTopOffset = 1;
    document.DocumentBleedOutsideOrRightOffset = 2;
    document.SlugBottomOffset = 3;
    document.Intent = 1;
    document.PageBinding = 2;
    document.ColumnDirection = 1;
    VKGridPreference &grid = record->gridPreference;
    // Bits 0 and 3 are set here and bits 1 and 2 for the guides below, so both states of a flag
    // come up.
    grid.flags = 0x9;
    grid.HorizontalGridlineDivision = 72;
    grid.BaselineViewThreshold = 0.75;
    grid.BaselineGridRelativeOption = 1;
    VKGuidePreference &guides = record->guidePreference;
    guides.flags = 0x6;
    guides.RulerGuidesViewThreshold = 0.05;
    VKMarginPreference &margins = record->marginPreference;
    margins.ColumnCount = 3;
    margins.ColumnGutter = 12;
    margins.Left = 36;
    margins.ColumnDirection = 1;
    VKLayoutAdjustmentPreference &layout = record->layoutAdjustmentPreference;
    layout.flags = 0x2A;
    layout.SnapZone = 2.5;
    subject.writer->documentData = record;
    subject.writer->preferenceWriter->writeDocumentPreference();
    subject.writer->preferenceWriter->writeGridPreference();
    subject.writer->preferenceWriter->writeGuidePreference();
    subject.writer->preferenceWriter->writeDocumentMarginPreference();
    subject.writer->preferenceWriter->writeLayoutAdjustmentPreference();
    const std::string &written = subject.output();
    // A digest cannot say which attribute changed, so the full text is printed along with the
    // target.
    EXPECT_EQ(digest(written), item.expected) << item.version << "\n" << written;
  }
}
