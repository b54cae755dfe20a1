// Reads the smallest single-column text samples, builds their display text
// and compares the frames' texts, in page order, with pdftotext's words: the
// share of pdftotext's words that the display texts hold in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentReading.h"
#include "engine/foundation/io/VKInputStream.h"
#include "platform/text/AttributedTextWriters.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "testing/WordOrder.h"
#include "testing/dsinspect/DSInspectRuns.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileCount = 28;
constexpr double kWordOrderMark = 0.98;

// Reads path through the one reading road with the conversion's readers; the
// stream the reader may borrow is kept with it.
VKRef<vkReader::VKDocument> readPDF(const fs::path &path, VKRef<VKInputStream> *keptStream) {
  DSReadRequest request;
  request.path = path.string();
  DSReadResult result = DSReadDocument(request);
  if (!result.ok()) return {};
  *keptStream = result.stream;
  return result.reader;
}

TEST(DSStoryDisplayTextCorpus, DisplayTextsHoldPdftotextWordsInOrder) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (ardix::testing::toolOutput("command -v pdftotext").empty())
    GTEST_SKIP() << "pdftotext is not installed";
  std::vector<fs::path> pdfs = ardix::testing::singleColumnTextPDFs();
  std::sort(pdfs.begin(), pdfs.end(), [](const fs::path &a, const fs::path &b) {
    return fs::file_size(a) < fs::file_size(b);
  });
  double held = 0;
  double total = 0;
  size_t tried = 0;
  for (const fs::path &pdf : pdfs) {
    if (tried == kFileCount) break;
    std::string referenceText =
        ardix::testing::toolOutput("pdftotext -raw -enc UTF-8 '" + pdf.string() + "' -");
    if (ardix::testing::holdsRightToLeftWords(referenceText))
      referenceText = ardix::testing::toolOutput("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
    const auto reference = ardix::testing::comparisonWords(referenceText);
    if (reference.empty()) continue;
    VKRef<VKInputStream> stream;
    VKRef<vkReader::VKDocument> reader = readPDF(pdf, &stream);
    if (!reader) continue;
    ++tried;
    DSBuildDocumentDisplayText(reader.get());
    std::string text;
    for (const auto &frame : DSFrameDisplayTexts(reader.get()))
      text += ardix::platform::UTF8FromUTF16(frame->string()) + "\n";
    const double share =
        ardix::testing::wordsInOrder(ardix::testing::comparisonWords(text), reference);
    std::printf("%-52s %8zu %8.3f%s\n", pdf.filename().c_str(), reference.size(), share,
                share < kWordOrderMark ? "  below the mark" : "");
    held += share * static_cast<double>(reference.size());
    total += static_cast<double>(reference.size());
  }
  if (total == 0) GTEST_SKIP() << "no sample could be read";
  const double overall = held / total;
  std::printf("%.0f of %.0f words in order (%.3f)\n", held, total, overall);
  EXPECT_GE(overall, kWordOrderMark);
}

}  // namespace
