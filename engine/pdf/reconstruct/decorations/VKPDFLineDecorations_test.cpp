#include "engine/pdf/reconstruct/decorations/VKPDFLineDecorations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

using ardix::testing::attributeId;
using ardix::testing::OpenedDocument;
using ardix::testing::spreadItems;
using ardix::testing::testPagesPDF;

constexpr const char *kHelvetica =
    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
// "Hello world and more" at 12 pt from (72, 700); Helvetica puts "world"
// from 102.67 to 131.34.
constexpr const char *kLine = "BT /F1 12 Tf 72 700 Td (Hello world and more) Tj ET ";
constexpr double kWorldLeft = 102.67;
constexpr double kWorldRight = 131.34;

struct Converted {
  explicit Converted(const std::string &content, const std::string &info = "")
      : opened(testPagesPDF({{"[0 0 612 792]", kHelvetica, content}}, info)) {
    opened.document->prepareToRead();
    status = opened.document->read();
    for (VKPageItem *item : spreadItems(opened.document->dataRec)) {
      if (item->record.itemKind == kVKPageItemTextFrame) {
        frames.push_back(item);
      } else {
        graphics.push_back(item);
      }
    }
  }
  const VKStoryRec *story(size_t frame = 0) const {
    return frame >= frames.size() ? nullptr : frames[frame]->record.storyLink->story;
  }
  std::u16string text(size_t frame = 0) const {
    const VKStoryRec *record = story(frame);
    if (record == nullptr || !record->text) return {};
    const auto *units = reinterpret_cast<const char16_t *>(record->text->bytes());
    return std::u16string(units, units + record->textLength);
  }
  // The text of the character runs that carry the attribute, one entry per
  // run.
  std::vector<std::u16string> runsWith(const char *name, size_t frame = 0) const {
    std::vector<std::u16string> result;
    const VKStoryRec *record = story(frame);
    const int32_t id = attributeId(vkIDMLKind::kCharacterStyleRange, name);
    const std::u16string all = text(frame);
    for (int64_t index = 0;
         record != nullptr && record->characterRuns && index < record->characterRuns->count();
         ++index) {
      const auto *run =
          static_cast<const VKAttributesRun *>(record->characterRuns->objectAtIndex(index));
      double value = 0;
      if (VKGetAttribute(run->record.attributes.get(), id, &value) != nullptr && value != 0) {
        result.push_back(all.substr(run->record.start, run->record.end - run->record.start));
      }
    }
    return result;
  }
  // A number of the last paragraph run; -1 when it has none.
  double paragraphNumber(const char *name) const {
    const VKStoryRec *record = story();
    double value = -1;
    if (record == nullptr || !record->paragraphRuns || record->paragraphRuns->count() == 0)
      return value;
    const auto *run = static_cast<const VKAttributesRun *>(
        record->paragraphRuns->objectAtIndex(record->paragraphRuns->count() - 1));
    VKGetAttribute(run->record.attributes.get(),
                   attributeId(vkIDMLKind::kParagraphStyleRange, name), &value);
    return value;
  }

  OpenedDocument opened;
  int32_t status = -1;
  std::vector<VKPageItem *> frames;
  std::vector<VKPageItem *> graphics;
};

std::string stroke(double width, double left, double right, double y) {
  return "q " + std::to_string(width) + " w 0 G " + std::to_string(left) + " " + std::to_string(y) +
         " m " + std::to_string(right) + " " + std::to_string(y) + " l S Q ";
}

TEST(VKPDFLineDecorations, StrokesNearTheBaselineDecorateTheWordTheyCross) {
  struct Case {
    const char *name;
    std::string content;
    std::string info;
    const char *attribute;  // null: no decoration, the stroke stays
  };
  const Case cases[] = {
      {"underline 1.2 pt below", kLine + stroke(0.5, kWorldLeft, kWorldRight, 700 - 1.2), "",
       "Underline"},
      {"strike-through 4 pt above", kLine + stroke(0.5, kWorldLeft, kWorldRight, 704), "",
       "StrikeThru"},
      {"hairline", kLine + stroke(0.1, kWorldLeft, kWorldRight, 700 - 1.2), "", nullptr},
      {"iTextSharp hairline", kLine + stroke(0.125, kWorldLeft, kWorldRight, 700 - 1.2),
       "/Producer (iTextSharp 5.5)", "Underline"},
      {"thin line elsewhere", kLine + stroke(0.125, kWorldLeft, kWorldRight, 700 - 1.2), "",
       nullptr},
      {"far below", kLine + stroke(0.5, kWorldLeft, kWorldRight, 680), "", nullptr},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    Converted converted(test.content, test.info);
    ASSERT_EQ(converted.status, 0);
    ASSERT_EQ(converted.frames.size(), 1u);
    EXPECT_EQ(converted.text(), u"Hello world and more\r");
    if (test.attribute == nullptr) {
      EXPECT_TRUE(converted.runsWith("Underline").empty());
      EXPECT_TRUE(converted.runsWith("StrikeThru").empty());
      EXPECT_EQ(converted.graphics.size(), 1u);
      continue;
    }
    // The run is split around the word; the stroke leaves the spread. Black
    // on black text needs no colour of its own.
    EXPECT_EQ(converted.runsWith(test.attribute), std::vector<std::u16string>{u"world"});
    EXPECT_TRUE(converted.graphics.empty());
    EXPECT_TRUE(converted.runsWith("UnderlineColor").empty());
    EXPECT_TRUE(converted.runsWith("StrikeThroughColor").empty());
  }
}

// "Hello" and, 100 points further on, "world" (from 172 to 200.67) on one
// line: a stroke under "world" underlines it; one that starts over the gap
// between the two (the bottom edge of a table cell whose text stands in its
// middle) underlines nothing and stays on the page.
TEST(VKPDFLineDecorations, AStrokeStartingOverAGapBeforeTheTextIsNoUnderline) {
  const std::string line = "BT /F1 12 Tf 72 700 Td (Hello) Tj 100 0 Td (world) Tj ET ";
  const struct {
    double left;
    bool underlines;
  } cases[] = {{172, true}, {130, false}, {110, false}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.left);
    Converted converted(line + stroke(0.5, test.left, 200.67, 700 - 1.2));
    ASSERT_EQ(converted.status, 0);
    ASSERT_EQ(converted.frames.size(), 1u);
    if (test.underlines) {
      EXPECT_EQ(converted.runsWith("Underline"), std::vector<std::u16string>{u"world"});
      EXPECT_TRUE(converted.graphics.empty());
    } else {
      EXPECT_TRUE(converted.runsWith("Underline").empty());
      EXPECT_EQ(converted.graphics.size(), 1u);
    }
  }
}

// Two frames far apart on one page, each with a stroke under its "world":
// the frame looked at second finds its stroke as well as the first does,
// and the stroke the first one took is not tried again.
TEST(VKPDFLineDecorations, EachFrameOfAPageTakesTheStrokeUnderItsText) {
  const std::string content = kLine +
                              std::string("BT /F1 12 Tf 72 400 Td (Hello world and more) Tj ET ") +
                              stroke(0.5, kWorldLeft, kWorldRight, 400 - 1.2) +
                              stroke(0.5, kWorldLeft, kWorldRight, 700 - 1.2);
  Converted converted(content);
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.frames.size(), 2u);
  EXPECT_TRUE(converted.graphics.empty());
  for (size_t frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(converted.runsWith("Underline", frame), std::vector<std::u16string>{u"world"});
  }
}

TEST(VKPDFLineDecorations, ARedUnderlineKeepsItsColour) {
  Converted converted(kLine + std::string("q 0.5 w 1 0 0 RG 102.67 698.8 m 131.34 698.8 l S Q "));
  ASSERT_EQ(converted.frames.size(), 1u);
  EXPECT_EQ(converted.runsWith("Underline"), std::vector<std::u16string>{u"world"});
  EXPECT_EQ(converted.runsWith("UnderlineColor"), std::vector<std::u16string>{u"world"});
}

TEST(VKPDFLineDecorations, ABarUnderAParagraphEndBecomesItsRuleBelow) {
  // A 100 x 2 bar whose top lies 1.5 pt under the baseline of a
  // paragraph's short last line, reaching past the line's end but not the
  // frame's.
  Converted converted(
      "BT /F1 12 Tf 72 700 Td (Hello world and more) Tj 0 -14 Td (Hello) Tj ET 0 g 72 682.5 100 2 "
      "re f ");
  ASSERT_EQ(converted.frames.size(), 1u);
  EXPECT_TRUE(converted.graphics.empty());
  EXPECT_EQ(converted.paragraphNumber("RuleBelow"), 1);
  EXPECT_EQ(converted.paragraphNumber("RuleBelowWidth"), 1);  // wider than the text: the column
  EXPECT_NEAR(converted.paragraphNumber("RuleBelowLeftIndent"),
              72 - converted.frames[0]->record.geometricBounds.left, 1e-6);
  EXPECT_NEAR(converted.paragraphNumber("RuleBelowRightIndent"),
              converted.frames[0]->record.geometricBounds.right - 172, 1e-6);
  EXPECT_NEAR(converted.paragraphNumber("RuleBelowOffset"), 2.5, 1e-6);
  EXPECT_NEAR(converted.paragraphNumber("RuleBelowLineWeight"), 2, 1e-6);
  EXPECT_TRUE(converted.runsWith("Underline").empty());
}

TEST(VKPDFLineDecorations, AnUnderlinedWebAddressBecomesAHyperlink) {
  // "see " is 22.68 pt wide; the address runs from 94.68 to 202.06.
  Converted converted("BT /F1 12 Tf 72 700 Td (see https://example.com now) Tj ET " +
                      stroke(0.5, 94.68, 202.06, 698.8));
  ASSERT_EQ(converted.frames.size(), 1u);
  EXPECT_TRUE(converted.graphics.empty());
  EXPECT_TRUE(converted.runsWith("Underline").empty());
  const VKArray *sources = converted.opened.document->dataRec->hyperlinkSources;
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ(sources->count(), 1);
}

TEST(VKPDFRaiseTextFrames, GraphicsDrawnAmongAFramesTextGoBehindIt) {
  // A frame made at its first run, then a shape drawn between its runs, a
  // shape drawn after its last run and one drawn before it that already lies
  // under it in the layer: only the shape among its runs changes place.
  VKPDFReconstructionContext context;
  VKPDFPage page{};
  page.objects = new VKData(sizeof(VKPDFPageObject), 0, 8, 8, true);
  auto add = [&](int32_t kind) {
    auto *record = static_cast<VKPDFPageObject *>(page.objects->appendElements(1, true));
    record->kind = kind;
    return record;
  };
  add(kVKPDFObjectPageStart);
  VKPDFPageObject *firstRun = add(kVKPDFObjectText);
  VKPDFPageObject *among = add(kVKPDFObjectRectangle);
  VKPDFPageObject *lastRun = add(kVKPDFObjectText);
  VKPDFPageObject *after = add(kVKPDFObjectRectangle);
  add(kVKPDFObjectPageEnd);

  auto *layer = new VKSpreadLayer();
  layer->record.items = VKRef<VKArray>::adopt(new VKArray());
  VKArray *items = layer->record.items.get();
  std::vector<VKPageItem *> made;
  auto item = [&](int32_t self, int32_t kind) {
    auto *pageItem = new VKPageItem(nullptr);
    pageItem->record.Self = self;
    pageItem->record.self = &pageItem->record;
    pageItem->record.itemKind = kind;
    pageItem->record.parentList = layer;
    items->addObject(pageItem);
    pageItem->release();
    return pageItem;
  };
  VKPageItem *frame = item(1, kVKPageItemTextFrame);
  VKPageItem *amongItem = item(2, kVKPageItemFrame);
  VKPageItem *afterItem = item(3, kVKPageItemFrame);
  firstRun->modelObject = lastRun->modelObject = frame;
  among->modelObject = amongItem;
  after->modelObject = afterItem;

  VKPDFTextBlock &block = context.reconstruction->textBlocks.emplace_back();
  block.frame = frame;
  block.firstObject = firstRun;
  block.currentObject = lastRun;
  VKPDFRaiseTextFrames(&context, &page);
  EXPECT_EQ(items->objectAtIndex(0), amongItem);
  EXPECT_EQ(items->objectAtIndex(1), frame);
  EXPECT_EQ(items->objectAtIndex(2), afterItem);

  context.reconstruction->textBlocks.clear();
  VKPDFReleasePageObjectList(&page.objects);
  layer->release();
}

}  // namespace
