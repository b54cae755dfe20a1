#include "engine/pdf/reconstruct/text/VKPDFRunJumps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftTesting.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

using ardix::testing::OpenedDocument;

// Glyph records stepping as given (each glyph 5 points wide): a positive
// step draws the next glyph right of this one's start, a negative one left.
// Capital letters stand for Hebrew letters.
std::vector<VKPDFTextChar> steps(const std::u16string &text, const std::vector<double> &advances) {
  std::vector<VKPDFTextChar> result;
  for (size_t index = 0; index < text.size(); ++index) {
    VKPDFTextChar character{};
    character.code = text[index] >= 'A' && text[index] <= 'Z'
                         ? static_cast<char16_t>(0x05D0 + (text[index] - 'A'))
                         : text[index];
    VKPDFMarkRightToLeftChar(character.code, &character.flags);
    character.naturalAdvance = 5;
    character.advance = index < advances.size() ? advances[index] : 5;
    result.push_back(character);
  }
  return result;
}

TEST(VKPDFRunJumps, ARunSplitsWhereItsNextGlyphStandsFarLeftOfAllItDrew) {
  const struct {
    const char *what;
    std::u16string text;
    std::vector<double> advances;
    double followingWidth;
    std::vector<int32_t> parts;
  } cases[] = {
      {"left-to-right glyphs", u"abcd", {5, 5, 5, 5}, -1, {}},
      {"a row drawn back to its next cell", u"abcd", {5, -60, 5, 5}, -1, {2}},
      {"an overstrike within the drawn text", u"abcd", {5, -10, 5, 5}, -1, {}},
      {"a step back to the run's start", u"abcd", {5, -14, 5, 5}, -1, {}},
      {"right-to-left glyphs read leftwards", u"ABCD", {-5, -5, -5, 5}, -1, {}},
      {"a word gap among them", u"AB CD", {-5, -5, -5, -5, 5}, -1, {}},
      {"a jump to the cell on the left", u"ABCD", {-5, -40, -5, 5}, -1, {2}},
      {"two jumps", u"ABCDEF", {-5, -40, -5, -40, -5, 5}, -1, {2, 4}},
      {"the run after it far left", u"AB", {-5, -50}, 5, {2}},
      {"the run after it close by", u"AB", {-5, -10}, 5, {}},
  };
  for (const auto &item : cases) {
    SCOPED_TRACE(item.what);
    const std::vector<VKPDFTextChar> characters = steps(item.text, item.advances);
    // 10-point text with spaces 2.5 points wide: a part ends more than 7.5
    // points away.
    EXPECT_EQ(VKPDFRunJumpPositions(characters.data(), static_cast<int32_t>(characters.size()), 10,
                                    2.5, 1, item.followingWidth),
              item.parts);
  }
  EXPECT_TRUE(VKPDFRunJumpPositions(nullptr, 3, 10, 2.5, 1, -1).empty());
}

// A table row as cairo draws right-to-left text: one string per row that
// shows each cell's letters leftwards in reading order and jumps on to the
// cell left of it, and a number cell drawn left to right after a jump in a
// string of its own. Every cell becomes text of its own, read as written.
TEST(VKPDFRunJumps, TheCellsOfARowDrawnInOneStringStayApart) {
  // The cells "ABC" and "DE", each letter 5.5 points left of the one
  // before, 40 points apart; then 42 drawn 30 points further left.
  const std::string content =
      "BT /F1 10 Tf 1 0 0 1 400 700 Tm [(A) 1100 (B) 1100 (C) 4550 (D) 1100 (E)] TJ [ 3000 ] TJ "
      "/F2 10 Tf (42) Tj ET";
  OpenedDocument opened(ardix::testing::rightToLeftPdf(content));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<std::u16string> expected{u"42", ardix::testing::rightToLeftText("ABC"),
                                             ardix::testing::rightToLeftText("DE")};
  EXPECT_EQ(ardix::testing::sortedStoryTexts(opened.document->dataRec), expected);
}

}  // namespace
