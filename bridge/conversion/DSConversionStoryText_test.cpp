// Converts the single-column text samples to IDML and compares the stories,
// read in the order of their text frames, with pdftotext's words: the share
// of pdftotext's words that the stories hold in the same order, per file
// and over all files tried. Bounded for continuous integration: the
// kFileCount smallest files, so that the figure does not depend on the
// machine's speed.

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

constexpr size_t kFileCount = 28;
// Files below the mark are listed; all files tried together must reach the
// share the text reconstruction has reached so far (the mark is the goal).
constexpr double kWordOrderMark = 0.98;
constexpr double kReachedShare = 0.985;

TEST(DSConversionStoryTextTest, StoriesHoldPdftotextWordsInOrder) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (toolOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  std::vector<fs::path> pdfs = ardix::testing::singleColumnTextPDFs();
  std::sort(pdfs.begin(), pdfs.end(), [](const fs::path &a, const fs::path &b) {
    return fs::file_size(a) < fs::file_size(b);
  });
  ardix::testing::TemporaryDirectory output;

  if (pdfs.size() > kFileCount) pdfs.resize(kFileCount);
  std::printf("%-52s %8s %8s %8s\n", "file", "seconds", "words", "in order");
  double held = 0;
  double total = 0;
  for (const fs::path &pdf : pdfs) {
    double seconds = 0;
    const Outcome outcome = convertInChild(pdf, output.path() / pdf.stem(), &seconds);
    std::string referenceText = toolOutput("pdftotext -raw -enc UTF-8 " + quoted(pdf) + " -");
    if (ardix::testing::holdsRightToLeftWords(referenceText))
      referenceText = toolOutput("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
    const auto reference = comparisonWords(referenceText);
    if (outcome.status != "finished") {
      std::printf("%-52s %8.2f %8zu %8s\n", pdf.filename().c_str(), seconds, reference.size(),
                  outcome.status.c_str());
      continue;
    }
    const double share =
        wordsInOrder(comparisonWords(packageStoryText(outcome.package)), reference);
    std::printf("%-52s %8.2f %8zu %8.3f%s\n", pdf.filename().c_str(), seconds, reference.size(),
                share, share < kWordOrderMark ? "  below the mark" : "");
    held += share * static_cast<double>(reference.size());
    total += static_cast<double>(reference.size());
  }
  ASSERT_GT(total, 0);
  const double overall = held / total;
  std::printf("%.0f of %.0f words in order (%.3f)\n", held, total, overall);
  EXPECT_GE(overall, kReachedShare);
}

}  // namespace
