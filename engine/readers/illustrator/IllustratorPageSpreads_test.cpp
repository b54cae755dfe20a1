/*
 * Runs the page-spread build on a real PDF and checks the spreads, the master spread and the layer
 * it settles on. Each round opens a fresh reader, fills in the document defaults and clears the
 * PDF-compatible option before the build is called. One test compares the spread count with the
 * page count that pdfinfo reports, then stops the build with a refusing builder. The other varies
 * the layer ids held by the context and the document, and refuses at once because only the layer
 * choice matters there.
 */
#include "engine/readers/illustrator/IllustratorPageSpreads.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

TEST(PDFPageSpreads, OneSpreadPerPageUntilTheBuilderRefuses) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/pdfjs-standard_fonts.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  if (ardix::testing::toolOutput("command -v pdfinfo").empty())
    GTEST_SKIP() << "pdfinfo is not installed";
  std::istringstream info(ardix::testing::toolOutput("pdfinfo '" + pdf.string() + "'"));
  int expected = 0;
  for (std::string line; std::getline(info, line);) {
    // "Pages:" is six characters long, and stoi skips the padding after it. If no such line is
    // found, expected stays 0 and the assertion below fails.
    if (line.rfind("Pages:", 0) == 0) expected = std::stoi(line.substr(6));
  }
  // At least three pages are needed to tell stopping from skipping: with three, a loop that merely
  // skipped page 2 would make two spreads, not one.
  ASSERT_GT(expected, 2);

  for (const bool refuseSecond : {false, true}) {
    SCOPED_TRACE(refuseSecond);
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(pdf.string(), false, false));
    VKRef<VKInputStream> stream = ardix::testing::fileStream(pdf);
    stream->loadIntoMemory();
    auto reader = VKRef<vkReader::VKPDFDocument>::adopt(
        new vkReader::VKPDFDocument(path.get(), stream.get(), nullptr));
    VKInitDocumentDefaults(reader->dataRec);
    // Its XMP names application/pdf, which marks it PDF-compatible: such a
    // document leaves its spreads to the page loop. The builder is tested
    // here as a native reader calls it.
    reader->context()->readingOptions &= ~kVKPDFReadingPDFCompatible;
    // The page records must exist before the build, which loops over the context's pages and would
    // make no spread without them.
    ASSERT_EQ(VKPDFBuildPageRecords(reader->context()), expected);
    if (refuseSecond) {
      vkReader::VKPDFDocument *pdfReader = reader.get();
      VKAddSpreadsForPDFPages(reader.get(), [pdfReader](VKPDFPage *page) {
        // Page numbers start at 1, so the first page gets its spread and the second ends the loop.
        if (page->number == 2) return false;
        pdfReader->addPageSpread(page);
        return true;
      });
      EXPECT_EQ(reader->dataRec->spreads->count(), 1);
    } else {
      VKAddSpreadsForPDFPages(reader.get());
      ASSERT_NE(reader->dataRec->spreads, nullptr);
      EXPECT_EQ(reader->dataRec->spreads->count(), expected);
    }
    // The layer and the master spread are settled before the first page is visited, so both must
    // be there in the refused round too.
    EXPECT_NE(reader->dataRec->masterSpreads, nullptr);
    EXPECT_NE(reader->dataRec->ActiveLayer, 0);
    // After a refusal the later pages are never reached and get no item buffer, so the buffers are
    // checked only in the full round.
    if (!refuseSecond) {
      for (const VKPDFPage &page : reader->context()->pages) EXPECT_NE(page.objects, nullptr);
    }
  }
}

// The layer the spreads' items go on: the context's own layer when it names
// one, else the document's active layer, else its first layer; it becomes
// both the context's current layer and the active layer.
TEST(PDFPageSpreads, TheContextsLayerBecomesTheActiveLayer) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/pdfjs-standard_fonts.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  enum class Start { contextLayer, activeLayer, noActiveLayer };
  for (const Start start : {Start::contextLayer, Start::activeLayer, Start::noActiveLayer}) {
    SCOPED_TRACE(static_cast<int>(start));
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(pdf.string(), false, false));
    VKRef<VKInputStream> stream = ardix::testing::fileStream(pdf);
    stream->loadIntoMemory();
    auto reader = VKRef<vkReader::VKPDFDocument>::adopt(
        new vkReader::VKPDFDocument(path.get(), stream.get(), nullptr));
    VKDocumentDataRec *rec = reader->dataRec;
    VKInitDocumentDefaults(rec);
    reader->context()->readingOptions &= ~kVKPDFReadingPDFCompatible;
    // Two layers are needed, or choosing the first would look the same as choosing the right one.
    VKDocLayer *first = VKAddDefaultLayer(reader.get());
    VKDocLayer *second = VKAddDefaultLayer(reader.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Cleared so that the last check can pass only if the build itself writes the layer's own id
    // here.
    first->record.secondID = 0;
    second->record.secondID = 0;
    VKPDFReconstructionState *state = reader->context()->reconstruction;
    ASSERT_NE(state, nullptr);
    VKDocLayer *expected = first;
    if (start == Start::contextLayer) {
      state->currentLayerId = second->record.Self;
      // The active layer must be 0 in this case: when both ids are already set, the build leaves
      // the layers as they are.
      rec->ActiveLayer = 0;
      expected = second;
    } else if (start == Start::activeLayer) {
      rec->ActiveLayer = second->record.Self;
      expected = second;
    } else {
      rec->ActiveLayer = 0;
    }
    VKAddSpreadsForPDFPages(reader.get(), [](VKPDFPage *) { return false; });
    EXPECT_EQ(rec->ActiveLayer, expected->record.Self);
    EXPECT_EQ(state->currentLayerId, expected->record.Self);
    EXPECT_EQ(expected->record.secondID, expected->record.Self);
  }
}

}  // namespace
