// The image box facades of sample PDFs compared with pdfimages: one box per
// image drawn (image and stencil rows, inline images included; soft masks
// and images under 3 x 3 samples left aside), each page's boxes of the
// rows' pixel sizes, and an extracted file of the same size for identify.
// A placed PDF opened as a document has pdfinfo's page count.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "engine/model/classes/VKPageItem.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "views/testing/ViewTestDocument.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::toolOutput;
using PixelSize = std::pair<int, int>;

// Paths inside the shared corpus. A file that is absent is passed over, but at least one must be
// there for the final count check to hold.
const char *const kFiles[] = {
    "pdf/sample-files-imagemagick-images.pdf",
    "pdf/sample-files-cmyk-image.pdf",
    "pdf/sample-files-reportlab-inline-image.pdf",
    "pdf/pdfjs-cmykjpeg.pdf",
};

// Single quotes keep spaces and shell characters literal; the path itself must not contain a
// single quote.
std::string shellQuoted(const fs::path &path) { return "'" + path.string() + "'"; }

bool haveTools() {
  return std::system("pdfimages -v >/dev/null 2>&1") == 0 &&
         std::system("command -v identify >/dev/null 2>&1") == 0 &&
         std::system("command -v pdfinfo >/dev/null 2>&1") == 0;
}

// The pixel sizes of the rows of pdfimages -list that become picture frames,
// by page.
std::map<int, std::vector<PixelSize>> listedImages(const fs::path &pdf) {
  std::istringstream lines(toolOutput("pdfimages -list " + shellQuoted(pdf)));
  std::map<int, std::vector<PixelSize>> pages;
  std::string line;
  // Skips the column titles and the dashed rule below them; the loop has no body because reading
  // the line is all it does.
  for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0, width = 0, height = 0;
    std::string number, type;
    // A row starting "1 0 image 640 480" gives page 1, number 0, type image and the size 640 x
    // 480; the remaining columns are not read.
    fields >> page >> number >> type >> width >> height;
    if (type != "image" && type != "stencil") continue;
    // Lines one sample thick count when they are at least 3 long: 1 x 50 and 3 x 3 are kept, while
    // 2 x 50 and 1 x 2 are dropped.
    const bool picture =
        (width >= 3 && height >= 3) || (width == 1 && height >= 3) || (height == 1 && width >= 3);
    if (picture) pages[page].emplace_back(width, height);
  }
  return pages;
}

TEST(DSImageBoxCorpus, BoxesMatchPdfimagesAndExtractAtTheirPixelSize) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!haveTools()) GTEST_SKIP() << "pdfimages, pdfinfo or identify is missing";
  int compared = 0;
  for (const char *name : kFiles) {
    SCOPED_TRACE(name);
    const fs::path pdf = ardix::testing::corpusFile(name);
    if (!fs::exists(pdf)) continue;
    VKRef<DSDocumentController> controller =
        DSDocumentController::createWithFilePath(pdf.string(), nullptr);
    controller->prepare();
    DSDocumentObject *document = controller->document();
    ASSERT_NE(document, nullptr);
    const std::map<int, std::vector<PixelSize>> expected = listedImages(pdf);
    size_t rows = 0;
    for (const auto &[page, sizes] : expected) rows += sizes.size();
    EXPECT_EQ(document->images().imageBoxCount(), static_cast<int32_t>(rows));

    std::map<int, std::vector<PixelSize>> found;
    DSImageBoxObject *first = nullptr;
    for (int32_t index = 0; index < document->images().imageBoxCount(); ++index) {
      auto *box = dynamic_cast<DSImageBoxObject *>(document->imageBox(index));
      ASSERT_NE(box, nullptr);
      ASSERT_NE(box->vkPicBoxRec(), nullptr);
      const VKImageInfo &info = box->vkPicBoxRec()->imageInfo;
      // Grouped by the facade's page number, which must therefore agree with the page column of
      // pdfimages.
      found[box->pageNumber()].emplace_back(info.pixelWidth, info.pixelHeight);
      if (first == nullptr) first = box;
    }
    // Both sides are sorted so that the order within a page does not matter, while repeated sizes
    // still have to occur equally often.
    for (auto &[page, sizes] : found) std::sort(sizes.begin(), sizes.end());
    std::map<int, std::vector<PixelSize>> sortedExpected = expected;
    for (auto &[page, sizes] : sortedExpected) std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(found, sortedExpected);
    compared += static_cast<int>(rows);

    if (first == nullptr) continue;
    ardix::testing::TemporaryDirectory folder;
    // The target has no extension and the extractor decides the final name, so the result is
    // looked up in the folder instead of by name.
    ASSERT_TRUE(first->extractToURL(DSFileURLFromPath((folder.path() / "picture").string()), 0));
    std::vector<fs::path> written;
    for (const auto &entry : fs::directory_iterator(folder.path())) written.push_back(entry.path());
    // The iterator lists dot names too, so a single entry also shows that the temporary .extract
    // folder is gone.
    ASSERT_EQ(written.size(), 1u);
    // The suffix [0] picks the first image of the file, so that identify prints one pair of
    // numbers.
    std::istringstream size(toolOutput("identify -format '%w %h' " +
                                       shellQuoted(written[0].string() + "[0]") + " 2>/dev/null"));
    PixelSize identified;
    size >> identified.first >> identified.second;
    const VKImageInfo &info = first->vkPicBoxRec()->imageInfo;
    EXPECT_EQ(identified, PixelSize(info.pixelWidth, info.pixelHeight)) << written[0];
  }
  // Catches a run in which no file was present or no rows were listed, which would otherwise pass
  // without comparing anything.
  EXPECT_GT(compared, 0);
}

TEST(DSImageBoxCorpus, APlacedPDFOpensAsADocumentOnce) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/sample-files-imagemagick-images.pdf");
  if (!fs::exists(pdf)) GTEST_SKIP() << "no shared corpus";
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfinfo is missing";
  auto document = VKRef<view_test::Document>::adopt(new view_test::Document(kVKDocumentTypeIDML));
  VKSpread *spread = document->addSpread();
  document->dataRec->pictureBoxes = new VKBinaryDict();
  // The first box points at a real file and the second at none, so one document covers both
  // opening and refusal.
  for (const std::string &path : {pdf.string(), std::string("/no/such/file.pdf")}) {
    VKPageItem *item = document->addRect(spread, 0, 0, 10, 10);
    item->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    item->record.graphicContent->record.file.location =
        VKRef<VKString>::adopt(new VKString(("file:" + path).c_str()));
    // Keyed by the item's Self, because the facade looks its page item up in this dictionary by
    // object id.
    document->dataRec->pictureBoxes->setObjectForKey(item, item->record.Self, 0, 0);
  }
  document->markLoaded();
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  auto *placed = dynamic_cast<DSImageBoxObject *>(facade->imageBox(0));
  auto *missing = dynamic_cast<DSImageBoxObject *>(facade->imageBox(1));
  ASSERT_NE(placed, nullptr);
  DSDocumentObject *opened = placed->getAsDocumentObject();
  ASSERT_NE(opened, nullptr);
  // The same pointer shows that the second call reused the kept controller instead of opening the
  // file again.
  EXPECT_EQ(placed->getAsDocumentObject(), opened);
  std::istringstream info(toolOutput("pdfinfo " + shellQuoted(pdf)));
  int pages = -1;
  for (std::string line; std::getline(info, line);) {
    // The label is 6 characters long and stoi skips the blanks after it, so "Pages:   12" gives
    // 12. Without such a line pages stays -1 and the next check fails.
    if (line.rfind("Pages:", 0) == 0) pages = std::stoi(line.substr(6));
  }
  // A count above 1 keeps the comparison below from being met by a document that merely has one
  // page.
  EXPECT_GT(pages, 1);
  EXPECT_EQ(opened->pageCount(), pages);
  EXPECT_EQ(missing->getAsDocumentObject(), nullptr);
}

}  // namespace
