// The page driver and the page spreads, on pages made in code and on the
// sample PDFs against the page boxes pdfinfo reports.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::documentSpreads;
using ardix::testing::OpenedDocument;
using ardix::testing::spreadPages;
using ardix::testing::TestPage;
using ardix::testing::testPagesPDF;

// The distance expected between one page's bottom and the next spread's origin, taken from the
// document's own preference so that the tests do not depend on its default value.
double spreadGap(const VKDocumentDataRec *document) {
  return 2.5 * document->pasteboardPreference.PasteboardMargins[1];
}

double pageWidth(const VKPageItem *page) {
  return page->record.PathBoundingBox.right - page->record.PathBoundingBox.left;
}
double pageHeight(const VKPageItem *page) {
  return page->record.PathBoundingBox.bottom - page->record.PathBoundingBox.top;
}

// A page record with an object list of the given kinds between the start
// and end records, as the interpreter leaves it.
struct PageRecord {
  explicit PageRecord(int32_t number, const std::vector<int32_t> &kinds, double width = 400,
                      double height = 300) {
    page.number = number;
    page.width = width;
    page.height = height;
    // Two records more than the kinds given, for the page start and page end. An empty list of
    // kinds still makes a list of two records.
    const auto count = static_cast<int64_t>(kinds.size()) + 2;
    page.objects = new VKData(sizeof(VKPDFPageObject), count, 0, 8, true);
    VKPDFPageObject *objects = VKPDFPageObjects(page.objects);
    objects[0].kind = kVKPDFObjectPageStart;
    // Shifted by one, because the start record holds index 0.
    for (size_t index = 0; index < kinds.size(); ++index) objects[index + 1].kind = kinds[index];
    objects[count - 1].kind = kVKPDFObjectPageEnd;
  }
  // The object list is released with the record, so a PageRecord has to outlive the conversion
  // that reads its page.
  ~PageRecord() { VKPDFPageReleaseObjects(&page); }
  VKPDFPage page;
};

// A document whose model has its new-document defaults and nothing else.
struct EmptyDocument {
  // The one-page PDF is opened but not read. Tests hand their own PageRecord to the driver
  // instead, and the defaults are set here because no read prepares the model.
  EmptyDocument() : opened(testPagesPDF({TestPage()})) {
    VKInitDocumentDefaults(opened.document->dataRec);
  }
  vkReader::VKPDFDocument *document() const { return opened.document; }
  VKDocumentDataRec *data() const { return opened.document->dataRec; }
  OpenedDocument opened;
};

// Reads three pages with different boxes and follows the running offset: the spreads belong at 0,
// at 792 + gap and at 792 + 380 + 2 * gap.
TEST(VKPDFPageConversion, EveryPageGetsOneSpreadStackedByThePageHeights) {
  OpenedDocument opened(testPagesPDF({
      {"[0 0 612 792]", "", "0 0 1 rg 10 10 100 100 re f"},
      {"[0 0 300 400]", "/TrimBox [0 10 300 390]", "1 0 0 rg 0 0 50 50 re f"},
      {"[0 0 595 420]", "/Rotate 90", ""},
  }));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const VKDocumentDataRec *document = opened.document->dataRec;
  const std::vector<VKSpread *> spreads = documentSpreads(document);
  ASSERT_EQ(spreads.size(), 3u);
  // The second page takes its size from the trim box, 390 - 10 = 380 high. The third is 595 by 420
  // turned by 90 degrees, so its width and height change places.
  const double sizes[3][2] = {{612, 792}, {300, 380}, {420, 595}};
  double offset = 0;
  for (size_t index = 0; index < spreads.size(); ++index) {
    const std::vector<VKPageItem *> pages = spreadPages(spreads[index]);
    ASSERT_EQ(pages.size(), 1u) << index;
    EXPECT_EQ(spreads[index]->record.index, static_cast<int32_t>(index));
    EXPECT_NEAR(spreads[index]->record.ItemTransform.ty, offset, 1e-9) << index;
    EXPECT_NEAR(pageWidth(pages[0]), sizes[index][0], 1e-9) << index;
    EXPECT_NEAR(pageHeight(pages[0]), sizes[index][1], 1e-9) << index;
    EXPECT_EQ(pages[0]->record.pageNumber, static_cast<int32_t>(index) + 1);
    ASSERT_TRUE(pages[0]->record.rare.read().pageBoxes);
    const auto *boxes =
        reinterpret_cast<const VKRect *>(pages[0]->record.rare.read().pageBoxes->bytes());
    // Only the width is compared, since the second page's media box is as wide as its trim box but
    // 400 high instead of 380.
    const VKRect &media = boxes[kVKPDFMediaBox];
    // The page record holds the boxes exchanged for /Rotate 90.
    EXPECT_EQ(media.right - media.left, sizes[index][0]) << index;
    offset += sizes[index][1] + spreadGap(document);
  }
  // The stored box keeps the PDF's coordinates: the lower edge 10 is in top and the upper edge 390
  // in bottom, without a flip to a downward axis.
  const VKRect &trim = reinterpret_cast<const VKRect *>(
      spreadPages(spreads[1])[0]->record.rare.read().pageBoxes->bytes())[kVKPDFTrimBox];
  EXPECT_EQ(trim.top, 10);
  EXPECT_EQ(trim.bottom, 390);
  // One layer and one master spread, made on the first page only.
  EXPECT_EQ(document->layers->count(), 1);
  EXPECT_EQ(document->masterSpreads->count(), 1);
}

// The pages are 100, 110, 120 and so on up to 190 high, so pages 3 to 5 measure 120, 130 and 140.
// Skipped pages must leave no room in the stack.
TEST(VKPDFPageConversion, APartialReadStacksOnlyThePagesRead) {
  std::vector<TestPage> pages;
  for (int index = 0; index < 10; ++index) {
    pages.push_back(
        {"[0 0 200 " + std::to_string(100 + 10 * index) + "]", "", "0 g 0 0 10 10 re f"});
  }
  OpenedDocument opened(testPagesPDF(pages));
  VKPDFContext *context = opened.document->context();
  context->firstPage = 3;
  context->lastPage = 5;
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<VKSpread *> spreads = documentSpreads(opened.document->dataRec);
  ASSERT_EQ(spreads.size(), 3u);
  const double gap = spreadGap(opened.document->dataRec);
  const double expected[3] = {0, 120 + gap, 120 + 130 + 2 * gap};
  for (size_t index = 0; index < 3; ++index) {
    // The index still counts from the start of the PDF, so the first spread read has index 2
    // although its offset is 0.
    EXPECT_EQ(spreads[index]->record.index, static_cast<int32_t>(index) + 2);
    EXPECT_NEAR(spreads[index]->record.ItemTransform.ty, expected[index], 1e-9) << index;
  }
}

TEST(VKPDFPageConversion, APageWithoutObjectsGetsItsNumberedSpreadOnly) {
  EmptyDocument empty;
  PageRecord record(1, {});
  EXPECT_EQ(empty.document()->convertPage(&record.page), 0);
  const std::vector<VKSpread *> spreads = documentSpreads(empty.data());
  ASSERT_EQ(spreads.size(), 1u);
  EXPECT_NE(spreads[0]->record.flags & kVKSpreadPagesNumbered, 0u);
  ASSERT_EQ(spreadPages(spreads[0]).size(), 1u);
  EXPECT_EQ(spreadPages(spreads[0])[0]->record.pageNumber, 1);
  // The object loop would advance the progress for the start record alone, so zero units show that
  // the driver returned before the text preparation and the loop.
  EXPECT_EQ(empty.document()->context()->progressUnits, 0);
}

// Two pages go through the same document. The second finds the layer list and the master spreads
// already there and must add to neither, while each page still gets its own spread.
TEST(VKPDFPageConversion, TheFirstPageMakesTheLayerAndAFacingMasterOnce) {
  EmptyDocument empty;
  empty.data()->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  for (int32_t number = 1; number <= 2; ++number) {
    PageRecord record(number, {kVKPDFObjectPath});
    empty.document()->convertPage(&record.page);
  }
  ASSERT_NE(empty.data()->layers, nullptr);
  EXPECT_EQ(empty.data()->layers->count(), 1);
  ASSERT_NE(empty.data()->masterSpreads, nullptr);
  ASSERT_EQ(empty.data()->masterSpreads->count(), 1);
  // The facing-pages flag was set before the first conversion, because the driver reads it when it
  // makes the master: two pages instead of one.
  EXPECT_EQ(
      static_cast<VKSpread *>(empty.data()->masterSpreads->objectAtIndex(0))->record.PageCount, 2);
  EXPECT_EQ(empty.data()->spreads->count(), 2);
  // The driver writes both ids from the same layer record, so the context and the document must
  // agree on the current layer.
  EXPECT_EQ(empty.document()->context()->reconstruction->currentLayerId, empty.data()->ActiveLayer);
}

TEST(VKPDFPageConversion, TheProgressStepSharesAboutHalfAPageOfUnitsAmongTheObjects) {
  EmptyDocument empty;
  VKPDFContext *context = empty.document()->context();
  PageRecord three(1, {kVKPDFObjectPath});
  empty.document()->convertPage(&three.page);
  // One path between the start and end records makes three objects: 65536 / (2 * 3) = 10922 after
  // the fraction is dropped.
  EXPECT_EQ(context->reconstruction->progressStep, 10922);
  // The start record and the path advance the progress, once in the text-run
  // preparation and once in the object loop; the end record ends both.
  EXPECT_EQ(context->progressUnits, 4 * 10922);
  EXPECT_EQ(context->reconstruction->pageConversionMode, 0);
  EXPECT_EQ(context->progressReload, kVKPDFProgressReload);
  // Minus half the page height of 300. Leaving the conversion resets the mode and the progress
  // reload but not this offset, so it can still be read here.
  EXPECT_EQ(context->reconstruction->verticalOffset, -150);

  // With the start and end records this makes 40000 objects. 65536 / 80000 would be 0 in whole
  // numbers, so the step is raised to 1 and the progress still moves.
  PageRecord many(2, std::vector<int32_t>(39998, kVKPDFObjectEmpty));
  empty.document()->convertPage(&many.page);
  EXPECT_EQ(context->reconstruction->progressStep, 1);
}

TEST(VKPDFPageConversion, ACancelledPageStillFinishesAndNumbersItsSpread) {
  EmptyDocument empty;
  VKPDFContext *context = empty.document()->context();
  // The flag is set before the call, so the driver's loop must stop at its first object, before it
  // advances the progress. The break leaves only the loop: the finishing steps, the mode reset and
  // the page numbering after it still run.
  context->cancelFlag = 1;
  PageRecord record(1, {kVKPDFObjectPath, kVKPDFObjectRectangle, kVKPDFObjectText});
  EXPECT_EQ(empty.document()->convertPage(&record.page), 0);
  EXPECT_EQ(context->progressUnits, 0);
  EXPECT_EQ(context->reconstruction->pageConversionMode, 0);
  EXPECT_EQ(context->progressReload, kVKPDFProgressReload);
  const std::vector<VKSpread *> spreads = documentSpreads(empty.data());
  ASSERT_EQ(spreads.size(), 1u);
  EXPECT_NE(spreads[0]->record.flags & kVKSpreadPagesNumbered, 0u);
}

TEST(VKPDFPageConversion, WithoutALayerThePageGetsNoSpread) {
  EmptyDocument empty;
  // An empty list differs from a null one: the driver makes a default layer only for null. Calling
  // addPageSpread directly tests its own check, which sets the error code and creates no spread
  // list.
  empty.data()->layers = new VKBinaryDict();
  PageRecord record(1, {kVKPDFObjectPath});
  EXPECT_FALSE(empty.document()->addPageSpread(&record.page));
  EXPECT_EQ(empty.document()->context()->errorCode, kVKPDFStatusDamaged);
  EXPECT_EQ(empty.data()->spreads, nullptr);
  EXPECT_FALSE(empty.document()->addPageSpread(nullptr));
}

// pdfinfo's boxes of the first pages: [llx lly urx ury] as top = lly,
// left = llx, bottom = ury, right = urx, with the page rotation.
struct PdfinfoPage {
  int rotation = 0;
  std::map<std::string, VKRect> boxes;
};

// Runs pdfinfo and sorts its per-page lines into one entry per page. A line such as "Page 2
// TrimBox: 0.00 10.00 300.00 390.00" fills the box "TrimBox" of entry 1. Pages without such lines
// keep rotation 0 and no boxes.
std::vector<PdfinfoPage> pdfinfoPages(const std::filesystem::path &pdf, int count) {
  std::vector<PdfinfoPage> result(static_cast<size_t>(count));
  std::istringstream lines(ardix::testing::toolOutput(
      "pdfinfo -box -f 1 -l " + std::to_string(count) + " '" + pdf.string() + "' 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word, key;
    int number = 0;
    // Lines about the whole document fail one of these reads. The range check keeps the index
    // below inside the result.
    if (!(words >> word) || word != "Page" || !(words >> number >> key) || number < 1 ||
        number > count)
      continue;
    PdfinfoPage &page = result[static_cast<size_t>(number - 1)];
    if (key == "rot:") {
      words >> page.rotation;
    } else if (key.size() > 4 && key.substr(key.size() - 4) == "Box:") {
      VKRect rect;
      words >> rect.left >> rect.top >> rect.right >> rect.bottom;
      // The key is stored without its colon, as the lookup by "TrimBox" in the corpus test
      // expects.
      page.boxes[key.substr(0, key.size() - 1)] = rect;
    }
  }
  return result;
}

// True when each of the first pages names its own /TrimBox.
bool trimBoxesExplicit(const std::filesystem::path &pdf, size_t count) {
  // Parsing runs without exceptions, so empty or broken tool output gives a value that is not an
  // object and the file counts as having no trim boxes.
  const nlohmann::json document = nlohmann::json::parse(
      ardix::testing::toolOutput("qpdf --json=2 --json-key=pages --json-key=qpdf '" + pdf.string() +
                                 "' 2>/dev/null"),
      nullptr, false);
  if (!document.is_object() || !document.contains("pages") || !document.contains("qpdf"))
    return false;
  // In this JSON form the second element of "qpdf" maps keys such as "obj:5 0 R" to the objects;
  // the page list names its objects without the "obj:" prefix.
  const nlohmann::json &objects = document["qpdf"][1];
  const nlohmann::json &pages = document["pages"];
  // Without this check a file with no pages would pass, as the loop would find nothing missing.
  if (pages.empty()) return false;
  for (size_t index = 0; index < pages.size() && index < count; ++index) {
    const std::string key = "obj:" + pages[index].value("object", std::string());
    if (!objects.contains(key) || !objects[key].contains("value") ||
        !objects[key]["value"].contains("/TrimBox")) {
      return false;
    }
  }
  return true;
}

std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Compares the spreads of sample files with what pdfinfo reports. Page records are built and
// measured, then each page goes straight to addPageSpread, so no page content is converted and
// only sizes, numbers and offsets are tested.
TEST(VKPDFPageConversionCorpus, PageSizesAreTheTrimBoxesAndSpreadsFollowThePageHeights) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (std::system("qpdf --version >/dev/null 2>&1") != 0 ||
      std::system("pdfinfo -v >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "qpdf or pdfinfo is not installed";
  }
  constexpr size_t kPagesPerFile = 12;
  const auto start = std::chrono::steady_clock::now();
  int compared = 0;
  for (const std::filesystem::path &pdf : ardix::testing::soundSamplePDFs()) {
    // The time limit is checked between files, so a file once begun is compared to its end, and
    // how many files are covered depends on the machine's speed.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(8)) break;
    if (!trimBoxesExplicit(pdf, kPagesPerFile)) continue;
    OpenedDocument opened(fileBytes(pdf));
    vkReader::VKPDFDocument *reader = opened.document;
    VKPDFContext *context = reader->context();
    // The defaults are set by hand because prepareToRead is not called; spreadGap reads its margin
    // from the same document.
    VKInitDocumentDefaults(reader->dataRec);
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    const int count = static_cast<int>(std::min(kPagesPerFile, context->pages.size()));
    context->lastPage = count;
    const std::vector<PdfinfoPage> expected = pdfinfoPages(pdf, count);
    VKDocumentPreference &preference = reader->dataRec->documentPreference;
    const std::string name = pdf.filename().string();
    double offset = 0;
    for (int index = 0; index < count; ++index) {
      VKPDFPage &page = context->pages[static_cast<size_t>(index)];
      // The document's page size has to follow each page. A normal read does this in takePageSize
      // before it converts the page, a step this loop bypasses.
      preference.PageWidth = page.width;
      preference.PageHeight = page.height;
      reader->addPageSpread(&page);
      const VKSpread *spread = documentSpreads(reader->dataRec).back();
      const std::vector<VKPageItem *> pages = spreadPages(spread);
      ASSERT_EQ(pages.size(), 1u) << name;
      EXPECT_EQ(spread->record.pdfPageNumber, index + 1) << name;
      EXPECT_EQ(spread->record.index, index) << name;
      const PdfinfoPage &info = expected[static_cast<size_t>(index)];
      const VKRect &trim = info.boxes.at("TrimBox");
      double width = trim.right - trim.left;
      double height = trim.bottom - trim.top;
      // pdfinfo gives the boxes unrotated, so a quarter turn swaps the sides; a rotation of 180
      // leaves them as they are.
      if (info.rotation == 90 || info.rotation == 270) std::swap(width, height);
      EXPECT_NEAR(pageWidth(pages[0]), width, 0.01) << name << " page " << index + 1;
      EXPECT_NEAR(pageHeight(pages[0]), height, 0.01) << name << " page " << index + 1;
      // pdfinfo rounds each height to two decimals.
      EXPECT_NEAR(spread->record.ItemTransform.ty, offset, 0.01 * (index + 1))
          << name << " page " << index + 1;
      offset += height + spreadGap(reader->dataRec);
    }
    ++compared;
  }
  // If every sample was passed over, nothing was compared, and the test must fail instead of
  // passing empty.
  EXPECT_GT(compared, 0);
}

}  // namespace
