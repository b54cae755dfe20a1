// The text of converted pages against pdftotext: the stories of each
// spread's text frames, read in the order of the spread's items, must hold
// the page's words in pdftotext's order. The selection is fixed (the first
// pages of every single-column sample) so that the figure does not depend
// on the machine's speed. Pages whose characters mostly have no Unicode value
// (fonts without ToUnicode whose glyph names say nothing: the glyph editor
// resolves them, and the reading reports them as unresolved glyphs) are
// listed and left out of the share, since no reading can know their words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniData.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"
#include "testing/WordOrder.h"

namespace {

using ardix::testing::OpenedDocument;

constexpr int32_t kPagesPerFile = 3;
constexpr int32_t kTabListAttribute = 6953;
// Pages below the mark are listed; the whole selection must reach the level
// the text reconstruction has reached so far (the mark is the goal).
constexpr double kPageMark = 0.98;
constexpr double kReachedShare = 0.985;
// The share of a page's characters shown as unmapped ("~") above which the
// page counts as one of unresolved glyphs.
constexpr double kUnresolvedShare = 0.25;

std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string quoted(const std::string &text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

std::string utf8Of(const std::u16string &units) {
  if (units.empty()) return {};
  VKData *bytes = VKUniToUTF8Data(units.data(), static_cast<int64_t>(units.size()));
  if (bytes == nullptr) return {};
  std::string text(reinterpret_cast<const char *>(bytes->bytes()));
  bytes->release();
  return text;
}

// The tab stop of the paragraph run that covers the position, by its
// place in the run's tab list; null when there is none.
const VKTabStopRec *tabStop(const VKArray *paragraphRuns, int64_t position, int32_t place) {
  for (int64_t index = 0; paragraphRuns != nullptr && index < paragraphRuns->count(); ++index) {
    const auto *run = static_cast<const VKAttributesRun *>(paragraphRuns->objectAtIndex(index));
    if (position < run->record.start || position >= run->record.end) continue;
    const VKAttributeValue *value =
        VKGetAttribute(run->record.attributes.get(), kTabListAttribute, nullptr);
    const auto *list =
        value != nullptr ? dynamic_cast<const VKData *>(value->value.object) : nullptr;
    if (list == nullptr || place >= list->count()) return nullptr;
    return &reinterpret_cast<const VKTabStopRec *>(list->bytes())[place];
  }
  return nullptr;
}

// The story's text as it shows: a tab whose stop has a dot leader shows
// the dots (the n-th tab of a paragraph goes to its n-th stop).
std::u16string shownText(const VKStoryRec *story) {
  const VKData *units = story->text.get();
  const auto *chars = reinterpret_cast<const char16_t *>(units->bytes());
  std::u16string text;
  int32_t tabsInParagraph = 0;
  for (int64_t index = 0; index < units->count(); ++index) {
    const char16_t c = chars[index];
    if (c == 13) tabsInParagraph = 0;
    if (c == 9) {
      const VKTabStopRec *stop = tabStop(story->paragraphRuns.get(), index, tabsInParagraph++);
      if (stop != nullptr && std::find(stop->leader, stop->leader + stop->leaderCount, u'.') !=
                                 stop->leader + stop->leaderCount) {
        text += u" ... ";
        continue;
      }
    }
    // A table's anchor shows as its cells' texts (added by the caller).
    if (c != 0 && c != kVKTableMarker) text += c;
  }
  return text;
}

// The text frames of a spread in the order of its layers' item lists.
std::vector<VKPageItem *> textFrames(const VKSpread *spread) {
  std::vector<VKPageItem *> frames;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
      if (item->record.itemKind == kVKPageItemTextFrame) frames.push_back(item);
    }
  }
  return frames;
}

// The text of a spread's stories, one story after the other.
std::string spreadText(const VKSpread *spread, int32_t *storiesWithoutReturn) {
  std::string text;
  for (VKPageItem *frame : textFrames(spread)) {
    const VKStoryRec *story = frame->record.storyLink->story;
    if (story == nullptr || !story->text) continue;
    const VKData *units = story->text.get();
    const int64_t count = units->count();
    const auto *chars = reinterpret_cast<const char16_t *>(units->bytes());
    // The story's last unit, ignoring a final 0 unit.
    int64_t last = count - 1;
    while (last >= 0 && chars[last] == 0) --last;
    if (last < 0 || chars[last] != 13) ++*storiesWithoutReturn;
    text += utf8Of(shownText(story));
    text += '\n';
    for (int64_t index = 0; story->tables && index < story->tables->count(); ++index) {
      const auto *table = static_cast<const VKTable *>(story->tables->objectAtIndex(index));
      const VKStory *cells = table->record.cellStory;
      if (cells == nullptr || !cells->record.text) continue;
      text += utf8Of(shownText(&cells->record));
      text += '\n';
    }
  }
  return text;
}

// Whether more than a quarter of the text's characters are glyphs no
// character names: "~", or the private-use characters (U+E100 to U+EEFF)
// that keep the pictures of such glyphs of embedded programs.
bool mostlyUnresolved(const std::string &text) {
  int64_t characters = 0;
  int64_t unmapped = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || (c & 0xC0) == 0x80) continue;
    ++characters;
    // U+E100 to U+EEFF are EE 84 80 to EE BB BF in UTF-8.
    const bool picture = c == 0xEE && at + 1 < text.size() &&
                         static_cast<unsigned char>(text[at + 1]) >= 0x84 &&
                         static_cast<unsigned char>(text[at + 1]) <= 0xBB;
    if (c == '~' || picture) ++unmapped;
  }
  return characters > 0 &&
         static_cast<double>(unmapped) > kUnresolvedShare * static_cast<double>(characters);
}

TEST(VKPDFTextFramesCorpus, StoriesHoldThePagesWordsInOrder) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing";
  int64_t referenceWords = 0;
  double matchedWords = 0;
  int32_t storiesWithoutReturn = 0;
  int32_t pages = 0;
  std::vector<std::string> belowMark;
  std::vector<std::string> unresolved;
  const std::vector<std::filesystem::path> files = ardix::testing::singleColumnTextPDFs();
  ASSERT_FALSE(files.empty());
  // For a diagnosis: ARDIX_WORD_DIFFERENCES=n lists up to n places per page
  // where the stories and pdftotext differ.
  const char *differencesSetting = std::getenv("ARDIX_WORD_DIFFERENCES");
  const size_t differencesShown =
      differencesSetting != nullptr
          ? static_cast<size_t>(std::strtoul(differencesSetting, nullptr, 10))
          : 0;
  // ARDIX_PAGE_TEXT=file.pdf prints the stories of that file's pages.
  const char *textShown = std::getenv("ARDIX_PAGE_TEXT");
  for (const std::filesystem::path &pdf : files) {
    OpenedDocument opened(fileBytes(pdf));
    vkReader::VKPDFDocument *reader = opened.document;
    reader->context()->firstPage = 1;
    reader->context()->lastPage = kPagesPerFile;
    reader->prepareToRead();
    if (reader->read() != 0) {
      ADD_FAILURE() << pdf.filename() << " does not read";
      continue;
    }
    const std::vector<VKSpread *> spreads = ardix::testing::documentSpreads(reader->dataRec);
    // pdftotext ends each page with a form feed.
    const std::string reference = ardix::testing::toolOutput("pdftotext -raw -enc UTF-8 -f 1 -l " +
                                                             std::to_string(kPagesPerFile) + " " +
                                                             quoted(pdf.string()) + " -");
    size_t pageStart = 0;
    for (size_t index = 0; index < spreads.size() && index < kPagesPerFile; ++index) {
      const int32_t number = static_cast<int32_t>(index) + 1;
      const size_t pageEnd = std::min(reference.find('\f', pageStart), reference.size());
      std::string pageReference = reference.substr(pageStart, pageEnd - pageStart);
      pageStart = std::min(pageEnd + 1, reference.size());
      if (ardix::testing::holdsRightToLeftWords(pageReference)) {
        pageReference = ardix::testing::toolOutput(
            "pdftotext -enc UTF-8 -f " + std::to_string(number) + " -l " + std::to_string(number) +
            " " + quoted(pdf.string()) + " -");
      }
      const auto expected = ardix::testing::comparisonWords(pageReference);
      const std::string pageText = spreadText(spreads[index], &storiesWithoutReturn);
      if (textShown != nullptr && pdf.filename().string() == textShown)
        std::printf("%s page %d text:\n%s\n", textShown, number, pageText.c_str());
      const auto found = ardix::testing::comparisonWords(pageText);
      const double share = ardix::testing::wordsInOrder(found, expected);
      const std::string figure = pdf.filename().string() + " page " + std::to_string(number) +
                                 ": " + std::to_string(expected.size()) + " words, " +
                                 std::to_string(share * 100) + " % in order";
      std::printf("%s\n", figure.c_str());
      if (mostlyUnresolved(pageText)) {
        unresolved.push_back(figure);
        continue;
      }
      referenceWords += static_cast<int64_t>(expected.size());
      matchedWords += share * static_cast<double>(expected.size());
      ++pages;
      if (share < kPageMark) belowMark.push_back(figure);
      if (differencesShown > 0 && share < 1) {
        for (const std::string &difference :
             ardix::testing::wordDifferences(found, expected, differencesShown))
          std::printf("    %s\n", difference.c_str());
      }
    }
  }
  for (const std::string &page : belowMark) std::printf("below the mark: %s\n", page.c_str());
  for (const std::string &page : unresolved)
    std::printf("left out, mostly unresolved glyphs: %s\n", page.c_str());
  const double overall =
      referenceWords > 0 ? matchedWords / static_cast<double>(referenceWords) : 1;
  std::printf("%d pages, %lld words, %.2f %% in order\n", pages,
              static_cast<long long>(referenceWords), overall * 100);
  EXPECT_EQ(storiesWithoutReturn, 0);
  EXPECT_GT(pages, 0);
  EXPECT_GE(overall, kReachedShare);
}

}  // namespace
