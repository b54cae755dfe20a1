/*
 * The tests run the annotation pass on a small one-page PDF built in memory and check which
 * annotations reach the makers, how many are counted and where their geometry lands. Two recording
 * makers take the place of the product's and write object numbers into global lists. ReadPage
 * empties those lists once its page is read, so a page has to be set up before the pass whose
 * results are checked. The last test builds a text frame, a line and its characters by hand and
 * tries the word look-up alone.
 */
#include "engine/pdf/reconstruct/annotations/VKPDFAnnotationPass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/model/classes/VKPageItem.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

using ardix::testing::onePageFile;
using ardix::testing::OpenedDocument;

// What the makers were handed, by object number.
std::vector<int32_t> gLinks;
std::vector<int32_t> gComments;

// The makers are plain function pointers and carry no state, so what they were handed has to go
// into globals.
void recordLink(VKPDFContext *, VKPDFPage *, VKPDFAnnotation *annotation) {
  gLinks.push_back(annotation->objectRef.number);
}
void recordComment(VKPDFContext *, VKPDFPage *, VKPDFAnnotation *annotation) {
  gComments.push_back(annotation->objectRef.number);
}

// Runs the reading steps in sequence, from import defaults through page records and measures to
// the page's content. Tests change an import option after construction and before they start the
// pass.
struct ReadPage {
  explicit ReadPage(const std::string &file) : document(std::make_unique<OpenedDocument>(file)) {
    context = document->document->context();
    VKPDFApplyImportDefaults(context);
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    page = &context->pages[0];
    VKPDFReadPage(context, page);
    // The lists outlive a ReadPage: without this the second page of the options test would still
    // see the 13 and 15 recorded for the first.
    gLinks.clear();
    gComments.clear();
  }
  int32_t count() const { return context->owner->dataRec->interactiveElementCount; }

  // Owns the opened file; context and page are borrowed from it and end with it.
  std::unique_ptr<OpenedDocument> document;
  VKPDFContext *context = nullptr;
  VKPDFPage *page = nullptr;
};

// Link 10 (good rect), link 11 (degenerate rect), widget 12, highlight 13,
// pop-up 14, square 15.
const std::string kFile = onePageFile(
    "", "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]",
    {"<< /Subtype /Link /Rect [10 70 60 90] /A << /S /URI /URI (http://example.com/) >> >>",
     "<< /Subtype /Link /Rect [10 70 10 90] /Dest [3 0 R /Fit] >>",
     "<< /Subtype /Widget /Rect [0 0 20 20] >>",
     "<< /Subtype /Highlight /Rect [100 10 150 30] /L [1 2 3 4] /InkList [[0 0 200 100]] >>",
     "<< /Subtype /Popup /Rect [0 0 50 50] >>", "<< /Subtype /Square /Rect [0 0 50 50] >>"});

TEST(VKPDFAnnotationPass, MapsOnceCountsOnceAndHandsLinksAndComments) {
  ReadPage read(kFile);
  const VKPDFAnnotationMakers makers = {recordLink, recordComment};
  VKPDFConvertPageAnnotations(read.context, read.page, makers);
  // Link 11 has 10 as both its left and right edge, so it is counted but not handed over. The
  // widget and the pop-up are counted and reach neither maker.
  EXPECT_EQ(gLinks, (std::vector<int32_t>{10}));
  EXPECT_EQ(gComments, (std::vector<int32_t>{13, 15}));
  EXPECT_EQ(read.count(), 4);  // two links, the widget and the pop-up

  // In page space (the page is 100 high, y grows downwards).
  VKPDFAnnotation *link = VKPDFFindAnnotation(read.context, 10);
  ASSERT_NE(link, nullptr);
  // The file gives y from 70 to 90 on a page 100 high, so the top becomes 100 - 90 = 10 and the
  // bottom 100 - 70 = 30; x stays as it was.
  EXPECT_EQ(link->rect.top, 10);
  EXPECT_EQ(link->rect.bottom, 30);
  EXPECT_EQ(link->rect.left, 10);
  EXPECT_EQ(link->rect.right, 60);
  VKPDFAnnotation *highlight = VKPDFFindAnnotation(read.context, 13);
  ASSERT_NE(highlight, nullptr);
  ASSERT_EQ(highlight->inkList.size(), 1u);
  // The second ink point is (200, 100) in the file, and 100 - 100 = 0.
  EXPECT_EQ(highlight->inkList[0][1].y, 0);
  EXPECT_EQ(VKPDFFindAnnotation(read.context, 0), nullptr);
  EXPECT_EQ(VKPDFFindAnnotation(read.context, 99), nullptr);

  // A second pass maps and counts nothing again.
  VKPDFConvertPageAnnotations(read.context, read.page, makers);
  // Flipping again would put the link's top back at 70 and the ink point at 100, and counting
  // again would give 8.
  EXPECT_EQ(read.count(), 4);
  EXPECT_EQ(link->rect.top, 10);
  EXPECT_EQ(highlight->inkList[0][1].y, 0);
}

TEST(VKPDFAnnotationPass, GatesOfTheImportOptions) {
  ReadPage noLinks(kFile);
  noLinks.context->content->importSettings.importHyperlinks = 0;
  VKPDFConvertPageAnnotations(noLinks.context, noLinks.page, {recordLink, recordComment});
  EXPECT_TRUE(gLinks.empty());
  EXPECT_EQ(gComments.size(), 2u);
  // Switching hyperlinks off stops the handing over of links but not their counting; switching
  // annotations off, below, stops both.
  EXPECT_EQ(noLinks.count(), 4);

  ReadPage noAnnotations(kFile);
  noAnnotations.context->content->importSettings.importAnnotations = 0;
  VKPDFConvertPageAnnotations(noAnnotations.context, noAnnotations.page,
                              {recordLink, recordComment});
  EXPECT_TRUE(gLinks.empty());
  EXPECT_TRUE(gComments.empty());
  EXPECT_EQ(noAnnotations.count(), 0);
}

// A highlight over "brown" anchors to that word; on a mirrored line (drawn
// with a negative horizontal or vertical scale) it anchors to nothing.
TEST(VKPDFAnnotationPass, AMarkupAnchorsToTheWordItCoversOnUprightLinesOnly) {
  for (uint32_t flags : {0u, kVKPDFLineNegativeHorizontalScale, kVKPDFLineNegativeVerticalScale}) {
    SCOPED_TRACE(flags);
    OpenedDocument opened(onePageFile(""));
    VKPDFContext *context = opened.document->context();
    auto frame = VKRef<VKPageItem>::adopt(new VKPageItem(opened.document->dataRec));
    frame->record.itemKind = kVKPageItemTextFrame;
    frame->record.Self = 0x500;
    VKPDFTextBlock &block = context->reconstruction->textBlocks.emplace_back();
    block.frame = frame.get();
    // The order is top, left, bottom, right: the frame spans x 100 to 160 and y 190 to 210, around
    // the line's 200.
    block.bounds = VKRect{190, 100, 210, 160};
    block.closedLines = new VKData(sizeof(VKPDFTextLine), 0, 4, 4, true);
    auto *line = static_cast<VKPDFTextLine *>(block.closedLines->appendElements(1, true));
    line->startX = 100;
    line->startY = line->penY = 200;
    line->flags = kVKPDFLineClosed | flags;
    line->characters = new VKData(sizeof(VKPDFTextChar), 0, 16, 16, true);
    for (char16_t code : std::u16string(u"brown fox")) {
      auto *character = static_cast<VKPDFTextChar *>(line->characters->appendElements(1, true));
      character->code = code;
      // Nine characters of 6 make the text run from 100 to 154, and "brown" ends at 130, the right
      // edge of the highlight.
      character->advance = 6;
    }
    VKPDFAnnotation highlight;
    highlight.rect = VKRect{195, 100, 205, 130};
    int32_t start = -1;
    int32_t end = -1;
    VKPageItem *anchor = VKPDFFindAnnotationTextAnchor(context, &highlight, &start, &end);
    if (flags == 0) {
      EXPECT_EQ(anchor, frame.get());
      EXPECT_EQ(start, 0);
      EXPECT_EQ(end, 5);
      // A rectangle over the whole line and 5 points past its text ends
      // within its trailing width: two spaces kept after the text.
      VKPDFAnnotation wide;
      wide.rect = VKRect{195, 100, 205, 159};
      EXPECT_EQ(VKPDFFindAnnotationTextAnchor(context, &wide, &start, &end), nullptr);
      for (int tail = 0; tail < 2; ++tail) {
        auto *space = static_cast<VKPDFTextChar *>(line->characters->appendElements(1, true));
        space->code = u' ';
        space->advance = 3;
      }
      // The two spaces of 3 take the line from 154 to 160, so the right edge at 159 now lies
      // within it.
      line->freeTail = 2;
      EXPECT_EQ(VKPDFFindAnnotationTextAnchor(context, &wide, &start, &end), frame.get());
      // A frame without its id takes no markup.
      frame->record.Self = 0;
      EXPECT_EQ(VKPDFFindAnnotationTextAnchor(context, &highlight, &start, &end), nullptr);
    } else {
      EXPECT_EQ(anchor, nullptr);
    }
    // The block holds a bare pointer to the frame, so the blocks are released while the frame is
    // still alive.
    VKPDFReleaseTextBlocks(context);
  }
}

}  // namespace
