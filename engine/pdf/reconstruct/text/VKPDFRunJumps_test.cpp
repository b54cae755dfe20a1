#include "engine/pdf/reconstruct/text/VKPDFRunJumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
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

// A file whose font shows codes 64 to 86 as a space and Hebrew letters
// (from A), 550 units wide, with content drawn by a producer outside the
// table recognition.
std::string hebrewPdf(const std::string &content) {
  static const char *const kGlyphNames[] = {
      "uni05D0", "uni05D1", "uni05D2", "uni05D3", "uni05D4", "uni05D5", "uni05D6", "uni05D7",
      "uni05D8", "uni05D9", "uni05DB", "uni05DC", "uni05DE", "uni05E0", "uni05E1", "uni05E2",
      "uni05E4", "uni05E6", "uni05E7", "uni05E8", "uni05E9", "uni05EA"};
  std::string differences = "[64 /space";
  for (const char *name : kGlyphNames) differences += std::string(" /") + name;
  differences += "]";
  std::string widths = "[278";
  for (size_t index = 0; index < std::size(kGlyphNames); ++index) widths += " 550";
  widths += "]";
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                    "/F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>");
  builder.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                           "\nendstream");
  builder.addObject(5,
                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 64 /LastChar "
                    "86 /Widths " +
                        widths +
                        " /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding "
                        "/Differences " +
                        differences + " >> >>");
  builder.addObject(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  builder.addObject(7, "<< /Producer (cairo 1.16.0 \\(https://cairographics.org\\)) >>");
  builder.endRevision(" /Info 7 0 R");
  return builder.text();
}

// A TJ array drawing the word's letters leftwards in reading order, each
// 5.5 points left of the one before at 10 points, then moving by jump
// thousandths of the size more.
std::string leftwards(const std::string &word, int jump) {
  std::ostringstream array;
  for (size_t index = 0; index < word.size(); ++index) {
    array << '(' << word[index] << ')';
    if (index + 1 < word.size()) array << ' ' << 1100 << ' ';
  }
  if (jump != 0) array << ' ' << 550 + jump << ' ';
  return array.str();
}

std::vector<std::u16string> storyTexts(const VKDocumentDataRec *data) {
  std::vector<std::u16string> texts;
  for (int64_t index = 0; data->stories != nullptr && index < data->stories->count(); ++index) {
    const auto *story = static_cast<const VKStory *>(data->stories->objectAtIndex(index));
    const VKData *text = story != nullptr ? story->record.text.get() : nullptr;
    if (text == nullptr) continue;
    const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
    std::u16string words(units, units + text->count());
    words.erase(std::remove(words.begin(), words.end(), u'\r'), words.end());
    texts.push_back(words);
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// A table row as cairo draws right-to-left text: one string per row that
// shows each cell's letters leftwards in reading order and jumps on to the
// cell left of it, and a number cell drawn left to right after a jump in a
// string of its own. Every cell becomes text of its own, read as written.
TEST(VKPDFRunJumps, TheCellsOfARowDrawnInOneStringStayApart) {
  const std::string content = "BT /F1 10 Tf 1 0 0 1 400 700 Tm [" + leftwards("ABC", 4000) +
                              leftwards("DE", 0) + "] TJ [ 3000 ] TJ /F2 10 Tf (42) Tj ET";
  OpenedDocument opened(hebrewPdf(content));
  opened.document->prepareToRead();
  ASSERT_EQ(opened.document->read(), 0);
  const std::vector<std::u16string> expected{u"42", u"\u05D0\u05D1\u05D2", u"\u05D3\u05D4"};
  EXPECT_EQ(storyTexts(opened.document->dataRec), expected);
}

}  // namespace
