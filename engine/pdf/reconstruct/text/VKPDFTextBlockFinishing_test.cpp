#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "testing/SharedFiles.h"

namespace {

// FirstLineIndent of a paragraph range.
constexpr int32_t kFirstLineIndentID = 6936;

// A context with a page and one current block whose closed lines are built
// in code.
class BlockFixture {
 public:
  BlockFixture() {
    context_.pageWidth = 600;
    context_.pageHeight = 800;
    block_ = &context_.reconstruction->textBlocks.emplace_back();
    VKRectInitEmpty(&block_->bounds);
    block_->closedLines = new VKData(sizeof(VKPDFTextLine), 0, 8, 8, true);
    context_.reconstruction->currentTextBlock = block_;
  }
  ~BlockFixture() {
    VKPDFReleaseTextBlocks(&context_);
    VKReleaseAndNull(&context_.reconstruction->paraAttributes);
  }

  // A closed line of the text at the baseline, in the given size.
  VKPDFTextLine &addLine(const char16_t *text, double x, double y, double size = 12,
                         uint16_t charFlags = 0) {
    auto *line = static_cast<VKPDFTextLine *>(block_->closedLines->appendElements(1, true));
    line->index = static_cast<int32_t>(block_->closedLines->count() - 1);
    line->startX = x;
    line->startY = line->penY = y;
    line->paragraph.largestSize = size;
    line->flags = kVKPDFLineClosed;
    line->characters = new VKData(sizeof(VKPDFTextChar), 0, 16, 16, true);
    for (const char16_t *unit = text; *unit != 0; ++unit) {
      auto *character = static_cast<VKPDFTextChar *>(line->characters->appendElements(1, true));
      character->code = *unit;
      character->flags = charFlags;
      line->penX += size / 2;
    }
    line->penX += x;
    return *line;
  }
  VKPDFTextLine &line(int32_t index) { return VKPDFClosedLines(block_)[index]; }

  VKPDFContext &context() { return context_; }
  VKPDFTextBlock &block() { return *block_; }

 private:
  VKPDFReconstructionContext context_;
  VKPDFTextBlock *block_;
};

TEST(VKPDFTextBlockFinishing, BlocksOffThePage) {
  BlockFixture fixture;
  struct Case {
    VKRect bounds;
    bool off;
  };
  const Case cases[] = {
      {{100, 72, 130, 300}, false}, {{800, 72, 830, 300}, true},  // top at the page's foot
      {{100, 600, 130, 700}, true}, {{-30, 72, 0, 300}, true},    // bottom at the top edge
      {{100, -200, 130, 0}, true},  {{-10, -10, 5, 5}, false},    // overlapping a corner
  };
  for (const Case &test : cases) {
    EXPECT_EQ(VKPDFBlockOffPage(&fixture.context(), &test.bounds), test.off)
        << test.bounds.top << " " << test.bounds.left;
  }
  EXPECT_FALSE(VKPDFBlockOffPage(nullptr, &cases[1].bounds));
}

TEST(VKPDFTextBlockFinishing, ExtendingBoundsByLines) {
  BlockFixture fixture;
  VKPDFTextLine &first = fixture.addLine(u"Hello", 72, 100);
  VKPDFExtendBlockBounds(&fixture.context(), &first);
  const VKRect &bounds = fixture.block().bounds;
  EXPECT_DOUBLE_EQ(bounds.left, 72);
  EXPECT_DOUBLE_EQ(bounds.top, 100);
  EXPECT_DOUBLE_EQ(bounds.right, 72 + 30);
  EXPECT_DOUBLE_EQ(bounds.bottom, 100 + 14.4);  // automatic leading
  // Less than a point further left does not move the edge; a deep font and
  // a set leading reach lower.
  VKPDFTextLine &second = fixture.addLine(u"Hi", 71.5, 120);
  second.leading = 16;
  VKPDFExtendBlockBounds(&fixture.context(), &second);
  EXPECT_DOUBLE_EQ(bounds.left, 72);
  EXPECT_DOUBLE_EQ(bounds.bottom, 136);
  VKPDFTextLine &third = fixture.addLine(u"Hi", 60, 140, 10);
  third.unitsPerEm = 1000;
  third.descender = -1500;
  VKPDFExtendBlockBounds(&fixture.context(), &third);
  EXPECT_DOUBLE_EQ(bounds.left, 60);
  EXPECT_DOUBLE_EQ(bounds.bottom, 155);
  // A line without characters changes nothing.
  VKPDFTextLine empty{};
  empty.startX = 0;
  VKPDFExtendBlockBounds(&fixture.context(), &empty);
  EXPECT_DOUBLE_EQ(bounds.left, 60);
}

TEST(VKPDFTextBlockFinishing, LeadingIsAutomaticNearOnePointTwoSizes) {
  struct Case {
    double distance;
    double leading;
  };
  // 12-point lines: a distance within the rounding of a tenth of 14.4 is
  // automatic; one 0.2 points off is kept, as automatic leading would move
  // every line of the paragraph by as much from the one before.
  for (const Case &test : {Case{14.4, 0}, Case{14.42, 0}, Case{14.6, 14.6}, Case{16, 16}}) {
    BlockFixture fixture;
    for (int32_t index = 0; index < 3; ++index) {
      VKPDFTextLine &line = fixture.addLine(u"text", 72, 100 + index * test.distance);
      line.nextLineDistance = test.distance;
    }
    fixture.line(2).flags |= kVKPDFLineParagraphEnds;
    VKPDFComputeLineSpacing(&fixture.context());
    EXPECT_DOUBLE_EQ(fixture.line(2).leading, test.leading) << test.distance;
    EXPECT_DOUBLE_EQ(fixture.line(2).paragraph.textLeading, test.leading);
  }
}

TEST(VKPDFTextBlockFinishing, SpaceAfterAParagraphFromTheWiderGap) {
  BlockFixture fixture;
  fixture.addLine(u"one", 72, 100).nextLineDistance = 20;
  fixture.addLine(u"two", 72, 120).nextLineDistance = 14.4;
  fixture.addLine(u"three", 72, 134.4).nextLineDistance = 14.4;
  fixture.line(0).flags |= kVKPDFLineParagraphEnds;
  fixture.line(2).flags |= kVKPDFLineParagraphEnds;
  VKPDFComputeLineSpacing(&fixture.context());
  EXPECT_DOUBLE_EQ(fixture.line(0).paragraph.spaceAfter, 5.6);
  EXPECT_DOUBLE_EQ(fixture.line(0).leading, 0);
  EXPECT_DOUBLE_EQ(fixture.line(2).paragraph.spaceAfter, 0);

  VKPDFComputeBlockBounds(&fixture.context());
  const VKRect &bounds = fixture.block().bounds;
  EXPECT_DOUBLE_EQ(bounds.top, 100);
  EXPECT_DOUBLE_EQ(bounds.left, 72);
  EXPECT_DOUBLE_EQ(bounds.right, 72 + 30);
  EXPECT_DOUBLE_EQ(bounds.bottom, 134.4 + 14.4);
}

TEST(VKPDFTextBlockFinishing, HebrewParagraphGoesRightToLeft) {
  BlockFixture fixture;
  fixture.block().flags |= kVKPDFBlockHebrew;
  VKPDFTextLine &hebrew =
      fixture.addLine(u"\u05E9\u05DC\u05D5\u05DD ab", 72, 100, 12, kVKPDFCharHebrew);
  VKPDFLineChars(&hebrew)[4].flags = VKPDFLineChars(&hebrew)[5].flags =
      VKPDFLineChars(&hebrew)[6].flags = 0;
  hebrew.flags |= kVKPDFLineParagraphEnds;
  VKPDFTextLine &latin = fixture.addLine(u"abcd \u05E9", 72, 120, 12);
  VKPDFLineChars(&latin)[5].flags = kVKPDFCharHebrew;
  latin.flags |= kVKPDFLineParagraphEnds;
  VKPDFRegisterParagraphs(&fixture.context());
  EXPECT_EQ(fixture.line(0).paragraph.alignment, 2);
  EXPECT_EQ(fixture.line(0).paragraph.languageNumber, 114);
  EXPECT_EQ(fixture.line(0).paragraph.rightToLeftMark, kVKPDFParagraphHebrew);
  EXPECT_EQ(fixture.line(1).paragraph.alignment, 0);
  EXPECT_EQ(fixture.line(1).paragraph.languageNumber, 0);
}

TEST(VKPDFTextBlockFinishing, ListLevelsFromLabelIndents) {
  BlockFixture fixture;
  VKPDFContext &context = fixture.context();
  const double indents[] = {36, 54, 72, 55, 36};
  context.reconstruction->paraAttributes = new VKData(sizeof(VKPDFParaAttributes), 0, 4, 4, true);
  auto *record = static_cast<VKPDFParaAttributes *>(
      context.reconstruction->paraAttributes->appendElements(1, true));
  record->number = 1;
  fixture.block().paraRuns = new VKData(sizeof(VKPDFParaStyleRun), 0, 8, 8, true);
  fixture.block().bounds.left = 72;
  for (double indent : indents) {
    VKPDFTextLine &line = fixture.addLine(u"item", 72 + indent, 100);
    line.flags |= kVKPDFLineParagraphEnds;
    line.paragraph.listLabel = new VKData(sizeof(VKPDFListLabel), 0, 1, 1, true);
    auto *label = static_cast<VKPDFListLabel *>(line.paragraph.listLabel->appendElements(1, true));
    label->active = 1;
    label->labelX = 72 + indent - 14;
    label->textX = 72 + indent;
    auto *run = static_cast<VKPDFParaStyleRun *>(fixture.block().paraRuns->appendElements(1, true));
    run->attributeNumber = 1;
    run->count = 5;
  }
  VKPDFAssignListLevels(&context);
  EXPECT_DOUBLE_EQ(fixture.block().bounds.left, 72);
  const int32_t expected[] = {1, 2, 3, 2, 1};
  for (int32_t index = 0; index < 5; ++index) {
    EXPECT_EQ(fixture.line(index).paragraph.listLevel, expected[index]) << index;
  }
  EXPECT_EQ(record->paragraph.listLevel, 1);
  // Labels hanging left of the block move its edge out to them.
  fixture.block().bounds.left = 120;
  VKPDFAssignListLevels(&context);
  EXPECT_DOUBLE_EQ(fixture.block().bounds.left, 72 + 36 - 14);
}

// Pages read through the reader.
constexpr const char *kHelvetica =
    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

std::vector<VKPageItem *> convertedTextFrames(ardix::testing::OpenedDocument &opened) {
  opened.document->prepareToRead();
  std::vector<VKPageItem *> frames;
  if (opened.document->read() != 0) return frames;
  for (VKSpread *spread : ardix::testing::documentSpreads(opened.document->dataRec)) {
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get();
      for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
        auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
        if (item->record.itemKind == kVKPageItemTextFrame) frames.push_back(item);
      }
    }
  }
  return frames;
}

// The text of the frame's story up to its text length; empty when the frame
// has no story or its story no text.
std::u16string storyText(const VKPageItem *frame) {
  const VKStoryRec *story = frame->record.storyLink->story;
  if (story == nullptr || !story->text) return {};
  const auto *units = reinterpret_cast<const char16_t *>(story->text->bytes());
  return std::u16string(units, units + story->textLength);
}

// The page-space box of a frame, turned by its transform, less the move of
// its page to its place on the spread.
VKRect turnedBoxOnPage(const VKPageItemRec &item) {
  const VKRect &bounds = item.geometricBounds;
  const VKMatrix &page = item.page->record.setup.read().pageTransform;
  VKRect box;
  VKRectInitEmpty(&box);
  for (VKPoint corner :
       {VKPoint{bounds.left, bounds.top}, VKPoint{bounds.right, bounds.top},
        VKPoint{bounds.right, bounds.bottom}, VKPoint{bounds.left, bounds.bottom}}) {
    VKMatrixApplyToPoint(&item.ItemTransform, &corner);
    corner.x -= page.tx;
    corner.y -= page.ty;
    box = VKRect{std::min(box.top, corner.y), std::min(box.left, corner.x),
                 std::max(box.bottom, corner.y), std::max(box.right, corner.x)};
  }
  return box;
}

bool inside(const VKRect &box, double x, double y) {
  return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// Turned, upside-down, mirrored and flipped text turns or mirrors its frame
// as the text is, and the frame stands where the source draws the text: it holds the glyphs
// beside the text's origin (300, 392 on the page, y down) and reaches
// neither far behind the origin nor far below the baseline.
TEST(VKPDFTextBlockFinishingPages, TurnedAndMirroredTextTurnTheirFramesInPlace) {
  struct Case {
    const char *name;
    const char *content;
    std::array<double, 4> turn;  // the frame's a, b, c and d
    VKPoint along, up;           // on the page, the way the text runs and its glyphs' tops
  };
  const Case cases[] = {
      {"quarter turned",
       "BT /F1 12 Tf 0 1 -1 0 300 400 Tm (Turned text) Tj ET",
       {0, -1, 1, 0},
       {0, -1},
       {-1, 0}},
      {"three quarters",
       "BT /F1 12 Tf 0 -1 1 0 300 400 Tm (Turned text) Tj ET",
       {0, 1, -1, 0},
       {0, 1},
       {1, 0}},
      {"upside down",
       "BT /F1 12 Tf -1 0 0 -1 300 400 Tm (Turned text) Tj ET",
       {-1, 0, 0, -1},
       {-1, 0},
       {0, 1}},
      // Mirrored text runs back from its origin, flipped text hangs below it.
      {"mirrored",
       "BT /F1 12 Tf -1 0 0 1 300 400 Tm (Mirrored text) Tj ET",
       {-1, 0, 0, 1},
       {-1, 0},
       {0, -1}},
      {"flipped",
       "BT /F1 12 Tf 1 0 0 -1 300 400 Tm (Flipped text) Tj ET",
       {1, 0, 0, -1},
       {1, 0},
       {0, 1}},
      // Moved by Td in the turned text's own space.
      {"upside down by Td",
       "BT /F1 12 Tf -1 0 0 -1 0 0 Tm -300 -400 Td (Turned text) Tj ET",
       {-1, 0, 0, -1},
       {-1, 0},
       {0, 1}},
  };
  for (const Case &entry : cases) {
    SCOPED_TRACE(entry.name);
    ardix::testing::OpenedDocument opened(
        ardix::testing::testPagesPDF({{"[0 0 612 792]", kHelvetica, entry.content}}));
    const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
    ASSERT_EQ(frames.size(), 1u);
    const VKPageItemRec &item = frames[0]->record;
    EXPECT_NEAR(item.ItemTransform.a, entry.turn[0], 1e-9);
    EXPECT_NEAR(item.ItemTransform.b, entry.turn[1], 1e-9);
    EXPECT_NEAR(item.ItemTransform.c, entry.turn[2], 1e-9);
    EXPECT_NEAR(item.ItemTransform.d, entry.turn[3], 1e-9);
    ASSERT_NE(item.page, nullptr);
    const VKRect box = turnedBoxOnPage(item);
    const auto at = [&entry](double along, double up) {
      return VKPoint{300 + along * entry.along.x + up * entry.up.x,
                     392 + along * entry.along.y + up * entry.up.y};
    };
    const VKPoint glyphs = at(40, 6);
    const VKPoint behind = at(-15, 4);
    const VKPoint below = at(20, -20);
    EXPECT_TRUE(inside(box, glyphs.x, glyphs.y)) << box.left << " " << box.top;
    EXPECT_FALSE(inside(box, behind.x, behind.y)) << box.left << " " << box.top;
    EXPECT_FALSE(inside(box, below.x, below.y)) << box.left << " " << box.top;
  }
}

// Ten glyphs set one by one along an arc, each turned to the arc's tangent.
std::string arcOfGlyphs() {
  std::string content;
  const char *letters = "CIRCULARLY";
  for (int index = 0; index < 10; ++index) {
    const double degrees = 100 - 2 * index;
    const double radians = degrees * M_PI / 180;
    const double turn = (degrees - 90) * M_PI / 180;
    char object[160];
    std::snprintf(object, sizeof object,
                  "BT /F1 12 Tf %.4f %.4f %.4f %.4f %.4f %.4f Tm (%c) Tj ET ", std::cos(turn),
                  std::sin(turn), -std::sin(turn), std::cos(turn), 300 + 150 * std::cos(radians),
                  400 + 150 * std::sin(radians), letters[index]);
    content += object;
  }
  return content;
}

TEST(VKPDFTextBlockFinishingPages, GlyphsSetAlongACurveBecomeTextOnAPath) {
  ardix::testing::OpenedDocument opened(
      ardix::testing::testPagesPDF({{"[0 0 612 792]", kHelvetica, arcOfGlyphs()}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  const VKPageItemRec &item = frames[0]->record;
  EXPECT_NE(item.itemFlags & kVKPageItemTextOnPath, 0u);
  ASSERT_TRUE(item.pathShape);
  // The story runs along the path, not inside the frame.
  const VKTextPathLinkRec &path = item.secondTextLink.read();
  EXPECT_GT(path.textPathCount, 0);
  EXPECT_NE(path.textPathCount, item.Self);
  ASSERT_NE(path.story, nullptr);
  EXPECT_EQ(path.ParentStory, path.story->Self);
  EXPECT_EQ(item.storyLink.read().story, nullptr);
  EXPECT_EQ(item.storyLink.read().ParentStory, 0);
  EXPECT_NE(item.ContentType, 2);
  EXPECT_EQ(path.textValues[1], 3);  // BaselineTextAlignment
  const auto *units = reinterpret_cast<const char16_t *>(path.story->text->bytes());
  EXPECT_EQ(std::u16string(units, units + 10), u"CIRCULARLY");
}

TEST(VKPDFTextBlockFinishingPages, TextOffThePageMakesNoFrameAndStoriesEndInAReturn) {
  ardix::testing::OpenedDocument opened(ardix::testing::testPagesPDF(
      {{"[0 0 612 792]", kHelvetica,
        "BT /F1 12 Tf 72 700 Td (On the page) Tj ET BT /F1 12 Tf 72 -300 Td (Below it) Tj ET "
        "BT /F1 12 Tf 900 400 Td (Right of it) Tj ET"}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  const VKStoryRec *story = frames[0]->record.storyLink->story;
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->text);
  const auto *units = reinterpret_cast<const char16_t *>(story->text->bytes());
  std::u16string text(units, units + story->text->count());
  while (!text.empty() && text.back() == 0) text.pop_back();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), u'\r');
  // The last line keeps its last letter and ends with its own return inside
  // the story's text length, as every other line does.
  ASSERT_LE(story->textLength, static_cast<int32_t>(text.size()));
  EXPECT_EQ(text.substr(0, static_cast<size_t>(story->textLength)), u"On the page\r");
}

TEST(VKPDFTextBlockFinishingPages, EveryLineOfABlockEndsWithItsReturn) {
  ardix::testing::OpenedDocument opened(ardix::testing::testPagesPDF(
      {{"[0 0 612 792]", kHelvetica,
        "BT /F1 12 Tf 72 700 Td (Tuesday 2009) Tj ET BT /F1 12 Tf 72 674 Td (The above) Tj ET"}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  const VKStoryRec *story = frames[0]->record.storyLink->story;
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->text);
  ASSERT_LE(story->textLength, story->text->count());
  EXPECT_EQ(storyText(frames[0]), u"Tuesday 2009\rThe above\r");
}

// A table of contents whose leaders start at a fixed place: title, a gap,
// a row of dots, and a page number set flush right at 540 points.
std::string contentsPage() {
  const struct {
    const char *title;
    const char *number;
  } entries[] = {{"Introduction", "1"},
                 {"Getting started with the program", "4"},
                 {"Opening documents", "12"},
                 {"Appendix: keyboard shortcuts", "103"}};
  std::string content;
  int y = 700;
  for (const auto &entry : entries) {
    const double numberWidth = 12 * 0.556 * static_cast<double>(std::string(entry.number).size());
    char object[400];
    std::snprintf(object, sizeof object,
                  "BT /F1 12 Tf 72 %d Td (%s) Tj ET BT /F1 12 Tf 300 %d Td (%s) Tj ET "
                  "BT /F1 12 Tf %.3f %d Td (%s) Tj ET ",
                  y, entry.title, y, std::string(40, '.').c_str(), 540 - numberWidth, y,
                  entry.number);
    content += object;
    y -= 20;
  }
  return content;
}

TEST(VKPDFTextBlockFinishingPages, ContentsEntriesAreOneLineEachWithARightLeaderTab) {
  ardix::testing::OpenedDocument opened(
      ardix::testing::testPagesPDF({{"[0 0 612 792]", kHelvetica, contentsPage()}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  const VKStoryRec *story = frames[0]->record.storyLink->story;
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(storyText(frames[0]),
            u"Introduction\t1\rGetting started with the program\t4\rOpening documents\t12\r"
            u"Appendix: keyboard shortcuts\t103\r");
  // Every entry's paragraph has one stop: a right tab with a dot leader at
  // the numbers' right edge.
  const VKArray *runs = story->paragraphRuns.get();
  ASSERT_NE(runs, nullptr);
  int32_t paragraphs = 0;
  for (int64_t index = 0; index < runs->count(); ++index) {
    const auto *run = static_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
    const VKAttributeValue *value = VKGetAttribute(run->record.attributes.get(), 6953, nullptr);
    const auto *list =
        value != nullptr ? dynamic_cast<const VKData *>(value->value.object) : nullptr;
    ASSERT_NE(list, nullptr) << index;
    ASSERT_EQ(list->count(), 1) << index;
    const auto &stop = *reinterpret_cast<const VKTabStopRec *>(list->bytes());
    EXPECT_EQ(stop.alignment, 2) << index;
    EXPECT_NEAR(frames[0]->record.geometricBounds.left + stop.position, 540, 0.5) << index;
    ASSERT_GE(stop.leaderCount, 1) << index;
    EXPECT_TRUE(stop.leader[0] == u'.' || stop.leader[1] == u'.') << index;
    ++paragraphs;
  }
  EXPECT_GE(paragraphs, 1);
}

// Helvetica in WinAnsiEncoding with its widths, the accents among them:
// circumflex (0x88, 333), cedilla (0xB8, 333), e (556), c (500), t (278).
std::string accentFontResources() {
  std::string widths;
  for (int code = 32; code <= 184; ++code) {
    int width = 500;
    if (code == 't') width = 278;
    if (code == 'e' || code == 'a' || code == 'n') width = 556;
    if (code == 'F') width = 611;
    if (code == 'r') width = 333;
    if (code == 'i') width = 222;
    if (code == ' ') width = 278;
    if (code == 0x88 || code == 0xB8) width = 333;
    widths += std::to_string(width) + " ";
  }
  return "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
         "/Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 184 /Widths [" +
         widths + "] >> >> >>";
}

TEST(VKPDFTextBlockFinishingPages, AccentsDrawnAsGlyphsOfTheirOwnAreComposed) {
  // The circumflex drawn first and moved over the e after it, the cedilla
  // drawn after its c and moved back under it, and a cedilla drawn first
  // with a step back of its own width before its c, as TeX sets them.
  ardix::testing::OpenedDocument opened(ardix::testing::testPagesPDF(
      {{"[0 0 612 792]", accentFontResources(),
        "BT /F1 24 Tf 72 700 Td [(t) -111.5 (\210) 444.5 (ete Fran) (c) 416.5 (\270) -83.5 "
        "(ais gar\270) 333 (con)] TJ ET"}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(storyText(frames[0]), u"t\u00EAte Fran\u00E7ais gar\u00E7on\r");
}

TEST(VKPDFTextBlockFinishingPages, AColumnBelowAWiderHeadingKeepsItsParagraph) {
  // A title and two centred lines wider than the column of text below
  // them, all in one block: the column's lines end where the column does,
  // short of the block's right edge, and still make one paragraph that
  // keeps to the column.
  std::string content =
      "BT /F1 17.2 Tf 150 720 Td (Two-Column Document with Lorem Ipsum) Tj ET "
      "BT /F1 12 Tf 270 700 Td (Your Name) Tj ET BT /F1 12 Tf 262 685 Td (January 3, 2024) Tj ET ";
  for (int line = 0; line < 4; ++line) {
    content += "BT /F1 10 Tf 72 " + std::to_string(660 - 12 * line) +
               " Td (lorem ipsum dolor sit amet consectetur elit) Tj ET ";
  }
  content += "BT /F1 10 Tf 72 612 Td (adipiscing elit.) Tj ET";
  ardix::testing::OpenedDocument opened(
      ardix::testing::testPagesPDF({{"[0 0 612 792]", kHelvetica, content}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  const VKStoryRec *story = frames[0]->record.storyLink->story;
  ASSERT_NE(story, nullptr);
  const std::u16string text = storyText(frames[0]);
  std::u16string column;
  for (int line = 0; line < 4; ++line) column += u"lorem ipsum dolor sit amet consectetur elit ";
  EXPECT_EQ(text, u"Two-Column Document with Lorem Ipsum\rYour Name\rJanuary 3, 2024\r" + column +
                      u"adipiscing elit.\r");
  // The column's paragraph keeps a right indent of the block's width beyond
  // the column.
  const VKArray *runs = story->paragraphRuns.get();
  ASSERT_NE(runs, nullptr);
  const auto *last = static_cast<const VKAttributesRun *>(runs->objectAtIndex(runs->count() - 1));
  double right = 0;
  ASSERT_NE(VKGetAttribute(last->record.attributes.get(), 6935, &right), nullptr);
  EXPECT_GT(right, 100);
}

// A story set flush right line by line: each line is a paragraph whose
// first-line indent says where it starts. Lines whose indents lie within
// 2 pt of each other share a paragraph style; each must still start where
// the page has it (pdftotext: "showed" at x 195.6 on page 3), or the line,
// which ends at the frame's right edge, no longer fits and breaks.
TEST(VKPDFTextBlockFinishingCorpus, ParagraphsSharingAStyleKeepTheirOwnIndents) {
  const std::filesystem::path file = ardix::testing::corpusFile("pdf/pdfjs-pdkids.pdf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
  std::ifstream stream(file, std::ios::binary);
  ardix::testing::OpenedDocument opened(
      std::string{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()});
  const std::u16string line =
      u"showed him his path to safety shone from the radiant hair of the Moon,";
  int found = 0;
  for (const VKPageItem *frame : convertedTextFrames(opened)) {
    const std::u16string text = storyText(frame);
    const size_t at = text.find(line);
    if (at == std::u16string::npos) continue;
    ++found;
    const VKArray *runs = frame->record.storyLink->story->paragraphRuns.get();
    ASSERT_NE(runs, nullptr);
    for (int64_t index = 0; index < runs->count(); ++index) {
      const auto *run = static_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
      if (run->record.start > static_cast<int32_t>(at) ||
          run->record.end <= static_cast<int32_t>(at))
        continue;
      double first = 0;
      double indent = 0;
      VKGetAttribute(run->record.attributes.get(), kFirstLineIndentID, &first);
      VKGetAttribute(run->record.attributes.get(), kTextLeftIndentID, &indent);
      EXPECT_NEAR(frame->record.geometricBounds.left + indent + first, 195.6, 0.1);
    }
  }
  EXPECT_EQ(found, 1);
}

// Paragraphs of one generated style (the same alignment and leading) whose
// spacing differs: the style is made from the first, which has 8 pt of
// space after; the second and third, with none, say so in their ranges
// instead of taking the style's.
TEST(VKPDFTextBlockFinishing, AParagraphWithoutTheSpaceAfterOfItsStyleSaysSo) {
  constexpr int32_t kSpaceAfterID = 6951;
  // Four lines a paragraph, the last short; 20 pt from the first paragraph
  // to the second, 12 pt from the second to the third.
  std::string content;
  for (const int top : {700, 644, 596}) {
    for (int line = 0; line < 3; ++line) {
      content += "BT /F1 10 Tf 72 " + std::to_string(top - 12 * line) +
                 " Td (lorem ipsum dolor sit amet consectetur elit) Tj ET ";
    }
    content += "BT /F1 10 Tf 72 " + std::to_string(top - 36) + " Td (adipiscing elit.) Tj ET ";
  }
  ardix::testing::OpenedDocument opened(
      ardix::testing::testPagesPDF({{"[0 0 612 792]", kHelvetica, content}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  const VKArray *runs = frames[0]->record.storyLink->story->paragraphRuns.get();
  ASSERT_NE(runs, nullptr);
  ASSERT_EQ(runs->count(), 3);
  std::vector<int32_t> styles;
  std::vector<double> spaceAfter;
  for (int64_t index = 0; index < runs->count(); ++index) {
    const auto *run = static_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
    styles.push_back(run->record.appliedStyle);
    double value = -1;
    VKGetAttribute(run->record.attributes.get(), kSpaceAfterID, &value);
    spaceAfter.push_back(value);
  }
  EXPECT_EQ(styles[0], styles[1]);
  EXPECT_EQ(styles[1], styles[2]);
  EXPECT_EQ(spaceAfter, (std::vector<double>{8, 0, 0}));
}

// Runs whose trackings lie within the records' tolerance of each other
// share one attribute record; each keeps its own tracking in its range
// (0.01 and 0.02 em from character spacings of 0.1 and 0.2 pt at 10 pt),
// since the record's, over a line of kerned words, would add up to points.
TEST(VKPDFTextBlockFinishing, RunsSharingARecordKeepTheirOwnTracking) {
  constexpr int32_t kTrackingID = 6923;
  const std::string content =
      "BT /F1 10 Tf 0.1 Tc 72 700 Td (lorem ipsum dolor) Tj ET "
      "BT /F1 10 Tf 0.2 Tc 72 688 Td (sit amet consectetur) Tj ET";
  ardix::testing::OpenedDocument opened(
      ardix::testing::testPagesPDF({{"[0 0 612 792]", kHelvetica, content}}));
  const std::vector<VKPageItem *> frames = convertedTextFrames(opened);
  ASSERT_EQ(frames.size(), 1u);
  const std::u16string text = storyText(frames[0]);
  const VKArray *runs = frames[0]->record.storyLink->story->characterRuns.get();
  ASSERT_NE(runs, nullptr);
  auto trackingAt = [&](size_t position) {
    for (int64_t index = 0; index < runs->count(); ++index) {
      const auto *run = static_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
      if (run->record.start > static_cast<int32_t>(position) ||
          run->record.end <= static_cast<int32_t>(position))
        continue;
      double value = 0;
      VKGetAttribute(run->record.attributes.get(), kTrackingID, &value);
      return value;
    }
    return -1.0;
  };
  const size_t first = text.find(u"ipsum");
  const size_t second = text.find(u"amet");
  ASSERT_NE(first, std::u16string::npos);
  ASSERT_NE(second, std::u16string::npos);
  // In ems.
  EXPECT_NEAR(trackingAt(first), 0.01, 0.001);
  EXPECT_NEAR(trackingAt(second), 0.02, 0.0005);
}

}  // namespace
