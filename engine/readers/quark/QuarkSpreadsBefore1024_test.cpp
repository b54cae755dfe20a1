// Version-3 spread and item records made in the test, read by the whole
// pass: page-list lengths, master records, masked item kinds, lines, text
// boxes, XTension lists and groups placed on their layer.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::pageList;
using quarktest::put16;
using quarktest::put32;
using quarktest::RecordProject;
using quarktest::SpreadBytes;
using quarktest::spreadRecords;
using quarktest::templateSpread;

constexpr uint32_t kStepKey = 0x00030005;  // running value 3, step 0x30005

std::vector<std::pair<size_t, uint8_t>> header(uint8_t masters, int16_t spreads, uint32_t key = 0) {
  std::vector<std::pair<size_t, uint8_t>> bytes = {{117, masters},
                                                   {64, static_cast<uint8_t>(spreads)},
                                                   {65, static_cast<uint8_t>(spreads >> 8)}};
  // "II" headers keep the two halves of the key exchanged.
  const uint32_t stored = key >> 16 | key << 16;
  for (int k = 0; k < 4; ++k)
    bytes.push_back({272 + static_cast<size_t>(k), static_cast<uint8_t>(stored >> (8 * k))});
  return bytes;
}

uint32_t fixed(double value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 65536)); }

// One item record of a version-3 "II" file; the kind byte and data link are
// masked with mask.
struct ItemBytes {
  int kind = 0;
  int colour = 0;
  int32_t link = 0;
  uint16_t flagsA = 0;
  int boxType = -1;  // -1: no extension (before 816)
  int shape = 0;
  std::vector<uint8_t> xtension;  // the XTension list's data, when any
  std::vector<uint8_t> part;      // the kind part as stored
  std::vector<uint8_t> after;     // records that follow the kind part
};

std::vector<uint8_t> itemBytes(const ItemBytes &item, int16_t mask) {
  std::vector<uint8_t> bytes(34, 0);
  bytes[0] = static_cast<uint8_t>(item.kind ^ static_cast<uint8_t>(mask));
  bytes[1] = static_cast<uint8_t>(item.colour);
  put32(&bytes, 2, fixed(1));
  put32(&bytes, 6, static_cast<uint32_t>(item.link ^ static_cast<int32_t>(mask)));
  put16(&bytes, 10, item.flagsA);
  if (!item.xtension.empty()) put32(&bytes, 24, 1);
  if (item.boxType >= 0) {
    bytes.push_back(static_cast<uint8_t>(item.boxType));
    bytes.push_back(static_cast<uint8_t>(item.shape));
    bytes.resize(bytes.size() + 4, 0);
  }
  if (!item.xtension.empty()) {
    const auto list = quarktest::record(item.xtension);
    bytes.insert(bytes.end(), list.begin(), list.end());
  }
  bytes.insert(bytes.end(), item.part.begin(), item.part.end());
  bytes.insert(bytes.end(), item.after.begin(), item.after.end());
  return bytes;
}

// The items of one spread as the file holds them: each item's masked fields
// use the running key, which steps on by the file's key from item to item.
std::vector<uint8_t> spreadItemBytes(std::initializer_list<const ItemBytes *> list) {
  std::vector<uint8_t> items;
  int16_t running = static_cast<int16_t>(kStepKey >> 16);
  for (const ItemBytes *item : list) {
    const auto bytes = itemBytes(*item, running);
    items.insert(items.end(), bytes.begin(), bytes.end());
    running = static_cast<int16_t>(running + static_cast<int32_t>(kStepKey));
  }
  return items;
}

std::vector<uint8_t> bounds(size_t size, double top, double left, double bottom, double right) {
  std::vector<uint8_t> part(size, 0);
  put32(&part, 0, fixed(top));
  put32(&part, 4, fixed(left));
  put32(&part, 8, fixed(bottom));
  put32(&part, 12, fixed(right));
  return part;
}

// The items read into the first spread's first layer, in drawing order.
const VKArray *layerItems(vkReader::QuarkDocument *document) {
  VKBinaryDict *spreads = document->spreads();
  if (spreads == nullptr || spreads->count() == 0) return nullptr;
  auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(0));
  auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers.get()->objectAtIndex(0));
  return layer->record.items.get();
}

int32_t pagesOf(vkReader::QuarkDocument *document, int64_t spread) {
  auto *found = static_cast<VKSpread *>(document->spreads()->objectAtIndex(spread));
  return static_cast<int32_t>(found->record.pageLayer.get()->record.items.get()->count());
}

TEST(QuarkSpreadsBefore1024Test, SpreadRecordLengths) {
  struct Case {
    size_t length;
    int16_t pages;
    int32_t status;
    int32_t madePages;
  };
  const Case cases[] = {{64, 1, 0, 1}, {124, 2, 0, 2}, {66, 1, -3, 0}, {124, 5, 0, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    SpreadBytes spread{pageList(c.pages, 612, 792, c.length), c.pages, "", 0, {}};
    RecordProject project(spreadRecords({templateSpread(), templateSpread(), spread}), 816,
                          header(2, 1));
    ASSERT_EQ(project.document->read(), 0);
    EXPECT_EQ(project.document->postRead(0), c.status);
    if (c.status != 0) {
      EXPECT_EQ(project.manager->readFailed, 1);
      continue;
    }
    EXPECT_EQ(pagesOf(project.document.get(), 0), c.madePages);
    EXPECT_EQ(project.document->dataRec->pageCount, c.madePages);
  }
}

TEST(QuarkSpreadsBefore1024Test, MasterRecords) {
  // The two templates make no master; the third record does, named.
  SpreadBytes master{pageList(2), 2, "B-Body", 0, {}};
  RecordProject project(
      spreadRecords({templateSpread(), templateSpread(), master, templateSpread()}), 816,
      header(3, 1));
  ASSERT_EQ(project.document->read(), 0);
  EXPECT_EQ(project.document->postRead(0), 0);
  ASSERT_EQ(project.document->masterSpreads()->count(), 1);
  auto *made = static_cast<VKSpread *>(project.document->masterSpreads()->objectAtIndex(0));
  EXPECT_EQ(made->record.pageLayer.get()->record.items.get()->count(), 2);
  EXPECT_STREQ(made->record.NamePrefix.get()->cString(), "B");
  EXPECT_STREQ(made->record.BaseName.get()->cString(), "Body");

  // A master record of four pages is refused.
  SpreadBytes four{pageList(4), 4, "", 0, {}};
  RecordProject refused(spreadRecords({templateSpread(), templateSpread(), four}), 816,
                        header(3, 0));
  ASSERT_EQ(refused.document->read(), 0);
  EXPECT_EQ(refused.document->postRead(0), -3);
}

TEST(QuarkSpreadsBefore1024Test, SpreadsStackDownwards) {
  auto numbered = [](int16_t section, uint8_t format) {
    return SpreadBytes{pageList(1, 612, 792, 0, section, format), 1, "", 0, {}};
  };
  // Page numbers 1, 2 and then 1 again: a second section.
  RecordProject project(spreadRecords({templateSpread(), templateSpread(), numbered(1, 0),
                                       numbered(2, 0), numbered(1, 12)}),
                        816, header(2, 3));
  ASSERT_EQ(project.document->read(), 0);
  ASSERT_EQ(project.document->postRead(0), 0);
  const VKDocumentDataRec *data = project.document->dataRec;
  const double step =
      data->documentPreference.PageHeight + 2.5 * data->pasteboardPreference.PasteboardMargins[1];
  for (int64_t index = 0; index < 3; ++index) {
    auto *spread = static_cast<VKSpread *>(data->spreads->objectAtIndex(index));
    EXPECT_DOUBLE_EQ(spread->record.ItemTransform.ty, step * static_cast<double>(index));
    auto *page = static_cast<VKPageItem *>(
        spread->record.pageLayer.get()->record.items.get()->objectAtIndex(0));
    EXPECT_EQ(page->record.pageNumber, index + 1);
  }
  // A section starts where the numbering jumps.
  ASSERT_NE(data->sections, nullptr);
  ASSERT_EQ(data->sections->count(), 2);
  const auto *second = static_cast<VKSection *>(data->sections->objectAtIndex(1));
  EXPECT_EQ(second->record.PageNumberStart, 1);
  EXPECT_EQ(second->record.PageNumberStyle, 19477);
}

TEST(QuarkSpreadsBefore1024Test, ItemsOfASpread) {
  // A line of width 0, a text box continuing a chain, a box with an
  // XTension list of an odd-length entry, all masked by the running value.
  ItemBytes line;
  line.kind = 0;
  line.boxType = 2;
  line.shape = 0;
  line.part = bounds(22, 100, 100, 100, 300);
  ItemBytes text;
  text.kind = 3;
  text.link = 7;
  text.boxType = 3;
  text.shape = 2;
  text.part = bounds(92, 50, 50, 150, 250);
  put32(&text.part, 84, 99);  // the previous box of its chain
  text.part[71] = 2;          // bottom aligned
  put16(&text.part, 40, 1);   // the first of the item's text flags
  // Side insets as stored: top, left, right, bottom.
  put32(&text.part, 46, fixed(2));
  put32(&text.part, 50, fixed(3));
  put32(&text.part, 54, fixed(4));
  put32(&text.part, 58, fixed(5));
  ItemBytes box;
  box.kind = 5;  // read as 12
  box.boxType = 4;
  box.shape = 2;
  box.xtension = {3, 0, 'A', 'B', 'C', 'D', 1, 2, 3, 0, 4, 0, 'X', 'P', 'T', '1', 42, 0, 0, 0};
  box.part = bounds(108, 200, 200, 300, 400);

  const std::vector<uint8_t> items = spreadItemBytes({&line, &text, &box});
  SpreadBytes spread{pageList(1), 1, "", 3, items};
  RecordProject project(spreadRecords({templateSpread(), templateSpread(), spread}), 816,
                        header(2, 1, kStepKey));
  ASSERT_EQ(project.document->read(), 0);
  ASSERT_EQ(project.document->postRead(0), 0);
  const VKArray *placed = layerItems(project.document.get());
  ASSERT_NE(placed, nullptr);
  ASSERT_EQ(placed->count(), 3);
  // The block is placed from its last item: the box first.
  auto *first = static_cast<VKPageItem *>(placed->objectAtIndex(0));
  auto *second = static_cast<VKPageItem *>(placed->objectAtIndex(1));
  auto *third = static_cast<VKPageItem *>(placed->objectAtIndex(2));
  EXPECT_EQ(first->record.itemKind, 12);
  EXPECT_EQ(vkReader::VKQuarkItemState(first)->xptValues[0], 42);
  EXPECT_NE(vkReader::VKQuarkItemState(first)->secondFlags & (1ull << 20), 0u);
  EXPECT_EQ(second->record.itemKind, kVKPageItemTextFrame);
  EXPECT_EQ(vkReader::VKQuarkItemState(second)->storyId, 7);
  EXPECT_EQ(second->record.textFramePreferences.read().VerticalJustification, 2);
  const VKRect &insets = second->record.textFramePreferences.read().InsetSpacing;
  EXPECT_EQ(insets.top, 2);
  EXPECT_EQ(insets.left, 3);
  EXPECT_EQ(insets.bottom, 5);
  EXPECT_EQ(insets.right, 4);
  const uint64_t textFlags = vkReader::VKQuarkItemState(second)->secondFlags;
  EXPECT_EQ(textFlags & (7ull << 29), 1ull << 29);
  EXPECT_NE(textFlags & (1ull << 33), 0u);
  EXPECT_EQ(third->record.itemKind, 0);
  EXPECT_EQ(third->record.StrokeWeight, 0.125);
  EXPECT_EQ(third->record.shapeCode, kVKPageItemShapeLine);
  ASSERT_TRUE(third->record.pathShape);
  // A line moves 1 pt up and left, a box loses 2 pt at its right and bottom.
  const VKRect &page = static_cast<VKPageItem *>(
                           static_cast<VKSpread *>(project.document->spreads()->objectAtIndex(0))
                               ->record.pageLayer.get()
                               ->record.items.get()
                               ->objectAtIndex(0))
                           ->record.geometricBounds;
  EXPECT_DOUBLE_EQ(third->record.PathBoundingBox.left - page.left, 99);
  EXPECT_DOUBLE_EQ(third->record.PathBoundingBox.top - page.top, 99);
  EXPECT_DOUBLE_EQ(first->record.PathBoundingBox.right - page.left, 398);
  EXPECT_DOUBLE_EQ(first->record.PathBoundingBox.bottom - page.top, 298);
}

TEST(QuarkSpreadsBefore1024Test, OvalBefore816AndBadKinds) {
  // Before 816 a masked 7 is an oval picture box; "II" files of these
  // versions keep 4 more bytes after the part.
  ItemBytes oval;
  oval.kind = 7;
  oval.part = bounds(108, 10, 10, 110, 210);
  oval.after = {0, 0, 0, 0};
  auto items = itemBytes(oval, 3);
  SpreadBytes spread{pageList(1), 1, "", 1, items};
  RecordProject project(spreadRecords({templateSpread(), templateSpread(), spread}, 800), 800,
                        header(2, 1, kStepKey));
  ASSERT_EQ(project.document->read(), 0);
  ASSERT_EQ(project.document->postRead(0), 0);
  const VKArray *placed = layerItems(project.document.get());
  ASSERT_EQ(placed->count(), 1);
  auto *item = static_cast<VKPageItem *>(placed->objectAtIndex(0));
  EXPECT_EQ(item->record.itemKind, 14);
  EXPECT_EQ(item->record.shapeCode, kVKPageItemShapeOval);
  ASSERT_TRUE(item->record.pathShape);

  // A kind without a record layout ends the spread's items with a warning.
  ItemBytes bad;
  bad.kind = 10;
  bad.boxType = 0;
  items = itemBytes(bad, 3);
  SpreadBytes badSpread{pageList(1), 1, "", 1, items};
  RecordProject refused(spreadRecords({templateSpread(), templateSpread(), badSpread}), 816,
                        header(2, 1, kStepKey));
  ASSERT_EQ(refused.document->read(), 0);
  EXPECT_EQ(refused.document->postRead(0), -3);  // the extension names another kind
}

// A box whose XTension list holds a background blend ("XQBK") is filled
// with the blend's gradient; a box without one keeps its colour.
TEST(QuarkSpreadsBefore1024Test, BackgroundBlendsBecomeGradients) {
  std::vector<uint8_t> blend(28, 0);
  put16(&blend, 4, 10000);  // a plain two-colour blend
  blend[10] = 2;            // to colour 2
  put32(&blend, 12, 1u << 16);
  put32(&blend, 16, fixed(90));
  std::vector<uint8_t> list = {static_cast<uint8_t>(blend.size()), 0, 'X', 'Q', 'B', 'K'};
  list.insert(list.end(), blend.begin(), blend.end());
  ItemBytes blended;
  blended.kind = 5;
  blended.colour = 1;
  blended.boxType = 4;
  blended.shape = 2;
  blended.xtension = list;
  blended.part = bounds(108, 100, 100, 200, 300);
  ItemBytes plain = blended;
  plain.xtension.clear();

  const std::vector<uint8_t> items = spreadItemBytes({&blended, &plain});
  SpreadBytes spread{pageList(1), 1, "", 2, items};
  RecordProject project(spreadRecords({templateSpread(), templateSpread(), spread}), 816,
                        header(2, 1, kStepKey));
  ASSERT_EQ(project.document->read(), 0);
  ASSERT_EQ(project.document->postRead(0), 0);
  const VKArray *placed = layerItems(project.document.get());
  ASSERT_NE(placed, nullptr);
  ASSERT_EQ(placed->count(), 2);
  VKPageItem *gradientBox = nullptr;
  VKPageItem *plainBox = nullptr;
  for (int64_t index = 0; index < placed->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(placed->objectAtIndex(index));
    (vkReader::VKQuarkItemState(item)->xtensionData ? gradientBox : plainBox) = item;
  }
  ASSERT_NE(gradientBox, nullptr);
  ASSERT_NE(plainBox, nullptr);
  EXPECT_NE(vkReader::VKQuarkItemState(gradientBox)->secondFlags & (1ull << 2), 0u);
  const VKColorData *fill =
      VKFindColorByID(project.document->dataRec, gradientBox->record.FillColor);
  ASSERT_NE(fill, nullptr);
  EXPECT_NE(fill->record.flags & kVKColorRecordGradient, 0u);
  ASSERT_TRUE(fill->record.gradientStops);
  EXPECT_EQ(fill->record.gradientStops.get()->count(), 2);
  EXPECT_DOUBLE_EQ(gradientBox->record.gradient->gradientAngle, 90);
  EXPECT_EQ(project.document->swatches.gradientNameCount(), 1);
  const VKColorData *kept = VKFindColorByID(project.document->dataRec, plainBox->record.FillColor);
  EXPECT_TRUE(kept == nullptr || (kept->record.flags & kVKColorRecordGradient) == 0);
}

TEST(QuarkSpreadsBefore1024Test, GroupsAreAssembled) {
  ItemBytes a;
  a.kind = 5;
  a.boxType = 4;
  a.shape = 2;
  a.part = bounds(108, 10, 10, 50, 50);
  ItemBytes b = a;
  b.part = bounds(108, 60, 60, 90, 90);
  ItemBytes group;
  group.kind = 11;
  group.boxType = 1;
  group.part.assign(30, 0);
  std::vector<uint8_t> members;
  put32(&members, 0, 1);
  put32(&members, 4, 0);
  group.after = quarktest::record(members);
  const std::vector<uint8_t> items = spreadItemBytes({&a, &b, &group});
  SpreadBytes spread{pageList(1), 1, "", 3, items};
  RecordProject project(spreadRecords({templateSpread(), templateSpread(), spread}), 816,
                        header(2, 1, kStepKey));
  ASSERT_EQ(project.document->read(), 0);
  ASSERT_EQ(project.document->postRead(0), 0);
  const VKArray *placed = layerItems(project.document.get());
  ASSERT_EQ(placed->count(), 1);
  auto *made = static_cast<VKPageItem *>(placed->objectAtIndex(0));
  EXPECT_EQ(made->record.itemKind, kVKPageItemGroup);
  EXPECT_EQ(made->record.classCode, 1025);
  ASSERT_TRUE(made->record.childItems);
  ASSERT_EQ(made->record.childItems.get()->count(), 2);
  // Members in descending block index: the second box first.
  auto *top = static_cast<VKPageItem *>(made->record.childItems.get()->objectAtIndex(0));
  EXPECT_EQ(vkReader::VKQuarkItemState(top)->itemIndex, 1);
  EXPECT_EQ(top->record.parentItem, made);
}

// Two linked text boxes: the first holds the story's text from block 40,
// the second continues its chain, its data link being the number the first
// names as its next box. Both frames thread one story.
TEST(QuarkSpreadsBefore1024Test, LinkedTextBoxesThreadOneStory) {
  const std::string words = "Text that flows on";
  std::vector<uint8_t> story;
  put32(&story, 0, static_cast<uint32_t>(words.size()));
  std::vector<uint8_t> blockMap;
  put16(&blockMap, 0, 41);
  put16(&blockMap, 2, static_cast<uint32_t>(words.size()));
  std::vector<uint8_t> runs;
  put16(&runs, 0, 0);
  put32(&runs, 2, static_cast<uint32_t>(words.size()));
  for (const auto *part : {&blockMap, &runs, &runs})
    quarktest::append(&story, quarktest::record(*part));
  story.resize(254, 0);
  story.insert(story.end(), words.begin(), words.end());

  // Where the second box's share starts: "flows on", and an offset past
  // the story (a damaged value), brought back to the story's end.
  struct Case {
    int32_t offset;
    int32_t start;
  };
  for (const Case c : {Case{10, 10}, Case{5000, 18}}) {
    SCOPED_TRACE(c.offset);
    ItemBytes first;
    first.kind = 3;
    first.link = 40;
    first.boxType = 3;
    first.shape = 2;
    first.part = bounds(92, 50, 50, 100, 250);
    put32(&first.part, 80, 5);  // its next box
    first.after.assign(12, 0);  // the first box's text values
    ItemBytes second = first;
    second.link = 5;
    second.part = bounds(92, 150, 50, 200, 250);
    put32(&second.part, 80, 0);
    put32(&second.part, 84, 77);  // the box before it (any number but 0)
    put32(&second.part, 88, static_cast<uint32_t>(c.offset));  // where its share starts
    second.after.clear();
    const std::vector<uint8_t> items = spreadItemBytes({&first, &second});
    SpreadBytes spread{pageList(1), 1, "", 2, items};
    std::vector<uint8_t> records = spreadRecords({templateSpread(), templateSpread(), spread});
    // The character and paragraph format tables (the 11th and 12th records
    // after the version record) get one zeroed format each for the runs.
    std::vector<uint8_t> formats = quarktest::record(std::vector<uint8_t>(46, 0));
    quarktest::append(&formats, quarktest::record(std::vector<uint8_t>(256, 0)));
    const auto tables = records.begin() + 8 + 4 * 10;
    records.insert(records.erase(tables, tables + 8), formats.begin(), formats.end());
    RecordProject project(records, 816, header(2, 1, kStepKey), nullptr, {{40, story}});
    ASSERT_EQ(project.document->read(), 0);
    ASSERT_EQ(project.document->postRead(0), 0);
    const VKArray *placed = layerItems(project.document.get());
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->count(), 2);
    // Placed from the block's last item: the continuation first.
    auto *continuation = static_cast<VKPageItem *>(placed->objectAtIndex(0));
    auto *head = static_cast<VKPageItem *>(placed->objectAtIndex(1));
    const VKStoryRec *text = head->record.storyLink->story;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(continuation->record.storyLink->story, text);
    ASSERT_TRUE(text->frameChain);
    EXPECT_EQ(text->frameChain.get()->count(), 2);
    auto *entry =
        dynamic_cast<VKTextChain *>(text->frameChain.get()->objectForKey(text->firstChainID));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->record.pageItem.get(), head);
    auto *next = dynamic_cast<VKTextChain *>(
        text->frameChain.get()->objectForKey(entry->record.NextTextFrame));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->record.pageItem.get(), continuation);
    EXPECT_NE(head->record.storyLink->NextTextFrame, 0);
    EXPECT_NE(continuation->record.storyLink->PreviousTextFrame, 0);
    EXPECT_EQ(continuation->record.storyLink->NextTextFrame, 0);
    // Each frame shows its share: "Text that " and "flows on".
    EXPECT_EQ(head->record.storyLink->textStart, 0);
    EXPECT_EQ(head->record.storyLink->textLength, c.start);
    EXPECT_EQ(continuation->record.storyLink->textStart, c.start);
    EXPECT_EQ(continuation->record.storyLink->textLength, 18 - c.start);
  }
}

}  // namespace

// A first text box without text keeps its two text values, the value and
// data record after its part and two words of the 12 bytes that follow;
// the box's shape decides whether it counts as an oval or polygon.
TEST(QuarkSpreadsBefore1024Test, FirstTextBoxKeepsWhatFollowsItsPart) {
  struct Case {
    int shape;  // the extension's shape byte
    int32_t shapeCode;
    bool marked;
  };
  for (const Case c : {Case{2, 5, false}, Case{4, 9, true}, Case{6, 11, true}}) {
    SCOPED_TRACE(c.shape);
    ItemBytes box;
    box.kind = 3;
    box.boxType = 3;
    box.shape = c.shape;
    box.part = bounds(92, 50, 50, 100, 250);
    put32(&box.part, 62, 0x00030000);
    put32(&box.part, 66, 0x00048000);
    put32(&box.after, 0, 0x01020304);  // the value kept
    put32(&box.after, 4, 1);           // a data record follows
    box.after.resize(12, 0);
    quarktest::append(&box.after, quarktest::record({9, 8, 7}));
    const size_t words = box.after.size();
    box.after.resize(words + 12, 0);
    put16(&box.after, words, 0x1234);
    put16(&box.after, words + 6, 0xFFFE);
    const std::vector<uint8_t> items = spreadItemBytes({&box});
    SpreadBytes spread{pageList(1), 1, "", 1, items};
    RecordProject project(spreadRecords({templateSpread(), templateSpread(), spread}), 816,
                          header(2, 1, kStepKey));
    ASSERT_EQ(project.document->read(), 0);
    ASSERT_EQ(project.document->postRead(0), 0);
    const VKArray *placed = layerItems(project.document.get());
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->count(), 1);
    auto *item = static_cast<VKPageItem *>(placed->objectAtIndex(0));
    EXPECT_EQ(item->record.shapeCode, c.shapeCode);
    const vkReader::QuarkItemState *state = vkReader::VKQuarkItemState(item);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->textValueA, 0x00030000);
    EXPECT_EQ(state->textValueB, 0x00048000);
    EXPECT_EQ(state->firstBoxValue, 0x01020304);
    ASSERT_TRUE(state->firstBoxRecord);
    ASSERT_EQ(state->firstBoxRecord.get()->length(), 3);
    EXPECT_EQ(state->firstBoxRecord.get()->bytes()[0], 9);
    EXPECT_EQ(state->firstBoxWords[0], 0x1234);
    EXPECT_EQ(state->firstBoxWords[1], -2);
    EXPECT_EQ((state->flags & vkReader::kQuarkItemOval) != 0, c.marked);
  }
}
