// Prepares the text runs of the first page of sample PDFs and compares the
// words of the prepared characters with pdftotext's words. Runs are joined
// with a space where the next run does not start where the previous one
// ended, and a TJ adjustment wider than a fifth of the size counts as a
// space, the way a reader of the page would see the words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/reconstruct/reading/testing/VKPDFSamplePagesTesting.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRunPreparation.h"
#include "testing/ToolOutput.h"
#include "testing/WordOrder.h"

namespace {

constexpr size_t kMaxFiles = 30;
// A gap or an adjustment of this share of the size separates words.
constexpr double kWordGapShare = 0.2;

using Words = std::map<std::u32string, int64_t>;

// The words as the shared comparison normalises them, counted.
Words wordsOf(const std::string &utf8) {
  Words words;
  for (const std::u32string &word : ardix::testing::comparisonWords(utf8)) ++words[word];
  return words;
}

void appendUnit(char16_t unit, std::string *text) {
  if (unit == kVKPDFTabMarker) {
    text->push_back(' ');
  } else if (unit < 0x80) {
    text->push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (unit >> 6)));
    text->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else if (unit < 0xD800 || unit > 0xDFFF) {
    text->push_back(static_cast<char>(0xE0 | (unit >> 12)));
    text->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

// The page's prepared characters with spaces where the text jumps.
std::string preparedText(VKPDFPage *page) {
  std::string text;
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  VKPoint end = {0, 0};
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    const VKPDFTextRecord &run = records[index].text;
    if (records[index].kind != kVKPDFObjectText || run.characters == nullptr) continue;
    const double size = run.state.fontSize;
    const bool jumps = std::fabs(run.origin.x - end.x) > kWordGapShare * size ||
                       std::fabs(run.origin.y - end.y) > kWordGapShare * size;
    if (run.placementMode != kVKPDFRunContinues && jumps) text.push_back(' ');
    const auto *characters = reinterpret_cast<const VKPDFTextChar *>(run.characters->bytes());
    double advance = 0;
    for (int64_t slot = 0; slot < run.characters->count(); ++slot) {
      appendUnit(characters[slot].code, &text);
      if (characters[slot].adjustment > kWordGapShare * size) text.push_back(' ');
      advance += characters[slot].advance;
    }
    if (run.placementMode != kVKPDFRunContinues) end = run.origin;
    end.x += advance;
  }
  return text;
}

TEST(VKPDFTextRunPreparationCorpus, PreparedWordsMatchPdftotext) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (ardix::testing::toolOutput("command -v pdftotext").empty()) {
    GTEST_SKIP() << "pdftotext is not installed";
  }
  int64_t expectedWords = 0;
  int64_t foundWords = 0;
  int32_t pages = 0;
  ardix::testing::forEachSamplePage(
      {kMaxFiles, 1}, [&](const std::filesystem::path &pdf, int32_t, const std::string &reference,
                          VKPDFContext *context, VKPDFPage *page) {
        const Words expected = wordsOf(reference);
        if (expected.empty()) return;
        VKPDFPrepareTextRuns(context, page);
        const std::string text = preparedText(page);
        const Words ours = wordsOf(text);
        int64_t pageExpected = 0;
        int64_t pageFound = 0;
        for (const auto &[word, count] : expected) {
          pageExpected += count;
          const auto match = ours.find(word);
          if (match != ours.end()) pageFound += std::min(count, match->second);
        }
        expectedWords += pageExpected;
        foundWords += pageFound;
        ++pages;
        if (pageFound * 10 < pageExpected * 8) {
          std::cout << pdf.filename().string() << ": " << pageFound << " of " << pageExpected
                    << " words (" << text.substr(0, 60) << ")\n";
        }
      });
  const double share = expectedWords == 0 ? 1.0 : static_cast<double>(foundWords) / expectedWords;
  std::cout << foundWords << " of " << expectedWords << " pdftotext words (" << share << ") on "
            << pages << " pages\n";
  EXPECT_GT(pages, 10);
  EXPECT_GE(share, 0.7);
}

}  // namespace
