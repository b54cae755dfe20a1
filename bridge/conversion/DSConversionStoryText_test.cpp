// Converts the single-column text samples to IDML and compares the stories,
// read in the order of their text frames, with pdftotext's words: the share
// of pdftotext's words that the stories hold in the same order, per file
// and over all files tried. Bounded for continuous integration: smallest
// files first, no new file once kBudgetSeconds have passed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "testing/WordOrder.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::comparisonWords;
using ardix::testing::convertInChild;
using ardix::testing::Outcome;
using ardix::testing::packageStoryText;
using ardix::testing::quoted;
using ardix::testing::toolOutput;
using ardix::testing::wordsInOrder;

constexpr double kBudgetSeconds = 15.0;
// The share of pdftotext's words the stories must hold in order.
constexpr double kWordOrderMark = 0.98;

TEST(DSConversionStoryTextTest, StoriesHoldPdftotextWordsInOrder) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (toolOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  std::vector<fs::path> pdfs = ardix::testing::singleColumnTextPDFs();
  std::sort(pdfs.begin(), pdfs.end(),
            [](const fs::path &a, const fs::path &b) { return fs::file_size(a) < fs::file_size(b); });
  ardix::testing::TemporaryDirectory output;

  std::printf("%-52s %8s %8s\n", "file", "words", "in order");
  double elapsed = 0;
  double held = 0;
  double total = 0;
  for (const fs::path &pdf : pdfs) {
    if (elapsed > kBudgetSeconds) break;
    double seconds = 0;
    const Outcome outcome = convertInChild(pdf, output.path() / pdf.stem(), &seconds);
    elapsed += seconds;
    const auto reference = comparisonWords(toolOutput("pdftotext -raw -enc UTF-8 " + quoted(pdf) + " -"));
    if (outcome.status != "finished") {
      std::printf("%-52s %8zu %8s\n", pdf.filename().c_str(), reference.size(), outcome.status.c_str());
      continue;
    }
    const double share = wordsInOrder(comparisonWords(packageStoryText(outcome.package)), reference);
    std::printf("%-52s %8zu %8.3f%s\n", pdf.filename().c_str(), reference.size(), share,
                share < kWordOrderMark ? "  below the mark" : "");
    held += share * static_cast<double>(reference.size());
    total += static_cast<double>(reference.size());
  }
  ASSERT_GT(total, 0);
  const double overall = held / total;
  std::printf("%.0f of %.0f words in order (%.3f)\n", held, total, overall);
  EXPECT_GE(overall, kWordOrderMark);
}

}  // namespace
