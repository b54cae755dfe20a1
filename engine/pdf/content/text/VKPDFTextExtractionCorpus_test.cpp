// Extracts the characters of the first pages of the sample PDFs through the
// text operators and the code-to-Unicode mapping, and compares each page's
// multiset of non-space characters with pdftotext's (both NFKC-normalised,
// the invisible bidirectional marks pdftotext adds left out). Annotation
// appearances are not page content: a page with annotations is compared with
// pdftotext's text of a copy without them.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/reading/testing/VKPDFSamplePagesTesting.h"
#include "platform/TextNormalization.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"
#include "testing/WithoutAnnotations.h"
#include "testing/WordOrder.h"

namespace {

// The two limits bound the run to at most 80 pages, two from each of up to 40 files.
constexpr size_t kMaxFiles = 40;
constexpr int32_t kPagesPerFile = 2;
// Lowest similarity index at which a page counts as matching; a page with enough CJK text gets the
// slightly lower bar below.
constexpr double kLatinMark = 0.99;
constexpr double kCJKMark = 0.97;

using ardix::testing::isBidiMark;
using ardix::testing::isCJKCharacter;
using ardix::testing::isComparisonSpace;

using Multiset = std::map<char32_t, int64_t>;

// Normalising before counting lets compatibility forms match their plain spelling: the ligature
// U+FB01 counts as one "f" and one "i". Order is lost, so a different reading order cannot lower a
// page's index.
Multiset charactersOf(const std::string &utf8) {
  Multiset result;
  for (char32_t character : ardix::platform::NormalizeNFKC(utf8)) {
    if (!isComparisonSpace(character) && !isBidiMark(character)) ++result[character];
  }
  return result;
}

// Size of the multiset intersection divided by that of the union. With a = {x:2, y:1} and b =
// {x:1, z:1}, common is 1 and all is 2 + 1 + 1 = 4, which gives 0.25. Two empty multisets count as
// equal, which also avoids dividing by zero.
double jaccard(const Multiset &a, const Multiset &b) {
  int64_t common = 0;
  int64_t all = 0;
  // A character found on one side only keeps the zero the map gives the other, so it adds to the
  // union but not to the intersection.
  std::map<char32_t, std::pair<int64_t, int64_t>> both;
  for (const auto &[character, count] : a) both[character].first = count;
  for (const auto &[character, count] : b) both[character].second = count;
  for (const auto &[character, counts] : both) {
    common += std::min(counts.first, counts.second);
    all += std::max(counts.first, counts.second);
  }
  return all == 0 ? 1.0 : static_cast<double>(common) / static_cast<double>(all);
}

// Picks the shortest UTF-8 form by range: U+20AC is below 0x10000 and becomes E2 82 AC.
void appendUTF8(char32_t character, std::string *text) {
  if (character < 0x80) {
    text->push_back(static_cast<char>(character));
  } else if (character < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (character >> 6)));
    text->push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else if (character < 0x10000) {
    text->push_back(static_cast<char>(0xE0 | (character >> 12)));
    text->push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xF0 | (character >> 18)));
    text->push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (character & 0x3F)));
  }
}

void appendValue(const VKPDFUnicodeValue &value, std::string *text) {
  // The units end at the first zero or at the array's end, so a completely filled value needs no
  // terminator.
  for (int index = 0; index < kVKPDFUnicodeValueUnits && value.units[index] != 0; ++index) {
    char32_t unit = value.units[index];
    // Joins a surrogate pair into one code point: D835 DC00 gives 0x10000 + (0x35 << 10) + 0 =
    // U+1D400. The bound is tested before the next unit is read, and the extra increment keeps the
    // low surrogate from being appended again.
    if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < kVKPDFUnicodeValueUnits &&
        value.units[index + 1] >= 0xDC00 && value.units[index + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (value.units[index + 1] - 0xDC00);
      ++index;
    }
    appendUTF8(unit, text);
  }
}

// The text of the page's text records, mapped code by code.
std::string extractedText(VKPDFContext *context, VKPDFPage *page) {
  std::string text;
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    const VKPDFPageObject &record = records[index];
    // Skipped records add nothing, not even the separating space.
    if (record.kind != kVKPDFObjectText || record.text.glyphs == nullptr) continue;
    // The font belongs to the record's text state, so one lookup serves all its codes.
    const VKPDFFont *font = VKPDFCachedFontOfTextObject(context, &record.text.state);
    const auto *characters =
        reinterpret_cast<const VKPDFCharacterRecord *>(record.text.glyphs->bytes());
    for (int64_t slot = 0; slot < record.text.glyphs->count(); ++slot) {
      VKPDFUnicodeValue value = {};
      // A code without a mapping is dropped silently; it shows up only as a character missing from
      // the page's multiset.
      if (VKPDFCharCodeToUnicode(context, font, characters[slot].code, &value)) {
        appendValue(value, &text);
      }
    }
    // Keeps records apart in the text printed for a failing page; the comparison ignores spaces.
    text.push_back(' ');
  }
  return text;
}

TEST(VKPDFTextExtractionCorpus, CharactersMatchPdftotext) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  // The shell's "command -v" prints nothing for an unknown program, so empty output means there is
  // no reference to compare with.
  if (ardix::testing::toolOutput("command -v pdftotext").empty()) {
    GTEST_SKIP() << "pdftotext is not installed";
  }
  ardix::testing::TemporaryDirectory folder;
  int32_t pages = 0;
  int32_t pagesAtMark = 0;
  const size_t files = ardix::testing::forEachSamplePage(
      {kMaxFiles, kPagesPerFile},
      [&](const std::filesystem::path &pdf, int32_t number, const std::string &reference,
          VKPDFContext *context, VKPDFPage *page) {
        std::string annotationFree;
        if (page->annotations != nullptr && page->annotations->count() > 0) {
          const std::filesystem::path copy =
              ardix::testing::copyWithoutAnnotations(pdf, folder.path());
          // When no copy can be made, or its page has no text, annotationFree stays empty and the
          // reference text is used instead.
          if (!copy.empty()) annotationFree = ardix::testing::pdftotextRawPage(copy, number);
        }
        const Multiset expected = charactersOf(annotationFree.empty() ? reference : annotationFree);
        // Pages without reference text are left out of both counters, so they cannot raise the
        // share of matching pages.
        if (expected.empty()) return;
        const std::string text = extractedText(context, page);
        const Multiset ours = charactersOf(text);
        int64_t cjk = 0;
        int64_t total = 0;
        for (const auto &[character, count] : expected) {
          total += count;
          if (isCJKCharacter(character)) cjk += count;
        }
        // A page is judged as CJK when more than a third of its reference characters are: 34 of
        // 100 gives 102 > 100, while 33 gives 99 and keeps the Latin mark.
        const double mark = cjk * 3 > total ? kCJKMark : kLatinMark;
        const double index = jaccard(ours, expected);
        ++pages;
        if (index >= mark) {
          ++pagesAtMark;
        } else {
          std::cout << pdf.filename().string() << " page " << number << ": " << index << " ("
                    << text.substr(0, 60) << ")\n";
        }
      });
  std::cout << pagesAtMark << " of " << pages << " pages at the mark in " << files << " files\n";
  // Without this check a run that compared no pages would pass, since 0 >= 0 holds below.
  EXPECT_GT(pages, 20);
  // Pages of undecodable fonts or of dingbats without a character of their
  // own fall below the mark; they are printed above.
  EXPECT_GE(pagesAtMark * 10, pages * 9);
}

}  // namespace
