/*
 * Builds small documents byte by byte, opens them through the reader and checks the spreads, page
 * items, swatches and stories that result. Most tests pass a lambda to one helper, which writes an
 * empty master section, lets the lambda fill the spread's section, opens the bytes and gathers the
 * spread's items in layer order. The order of the writer calls matters, because the reader applies
 * a colour, line style or text attribute to whatever item the preceding entries opened. Expected
 * numbers are often in points, with 300 pixels to 72 points, a factor of 0.24.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/testing/AFPTestDocuments.h"

using namespace ardix::testing;

namespace {

// The attribute id of PointSize in character ranges.
constexpr int32_t kPointSize = 6915;

// Flattens the item layers into one list, layer by layer, so indexes in the tests follow the order
// in which the items were built. Layers of another class are skipped, but an item that fails the
// cast is kept as a null entry and still counts.
std::vector<VKPageItem *> itemsOf(VKSpread *spread) {
  std::vector<VKPageItem *> items;
  VKArray *layers = spread->record.itemLayers.get();
  for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
    auto *layer = dynamic_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
    VKArray *list = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t i = 0; list != nullptr && i < list->count(); ++i)
      items.push_back(dynamic_cast<VKPageItem *>(list->objectAtIndex(i)));
  }
  return items;
}

// Gives null for a missing dictionary or an index past the end, so a caller can test for a spread
// that was not built.
VKSpread *spreadAt(VKBinaryDict *dictionary, int64_t index) {
  return dictionary != nullptr && index < dictionary->count()
             ? dynamic_cast<VKSpread *>(dictionary->objectAtIndex(index))
             : nullptr;
}

// Needs a spread whose page layer already holds an item; nothing here checks for null or an empty
// list.
VKPageItem *firstPage(VKSpread *spread) {
  return dynamic_cast<VKPageItem *>(spread->record.pageLayer->record.items->objectAtIndex(0));
}

// One master and one spread whose section holds what fill writes; the page
// items of the spread.
struct Built {
  // The pointers below are reached through this reader, so the tests keep the whole Built and not
  // just its items.
  AFPOpened opened;
  std::vector<VKPageItem *> items;
  VKSpread *spread = nullptr;
};

// A failed open is recorded with EXPECT and not ASSERT, since ASSERT returns without a value and
// so cannot stand in a function that returns one.
Built build(const std::function<void(AFPData &)> &fill, bool facing = false) {
  AFPData data = AFPDocumentStart(1, 1, facing);
  // The walk takes the first master before the spreads, so the first section is left empty for the
  // master and fill writes into the second.
  AFPSection(data);
  AFPSection(data);
  fill(data);
  Built built;
  built.opened = AFPOpenBytes(AFPContainer(data.bytes()));
  EXPECT_EQ(built.opened.status, 0);
  built.spread = spreadAt(built.opened.reader->dataRec->spreads, 0);
  if (built.spread != nullptr) built.items = itemsOf(built.spread);
  return built;
}

// A missing swatch and a swatch without a name both give an empty string, so tests that need to
// tell them apart use swatchOf.
std::string swatchName(const vkReader::AFPReader &reader, int32_t id) {
  auto *swatch = dynamic_cast<VKColorData *>(reader.dataRec->swatches->objectForKey(id));
  return swatch != nullptr && swatch->record.Name ? swatch->record.Name->cString() : "";
}

VKColorData *swatchOf(const vkReader::AFPReader &reader, int32_t id) {
  return dynamic_cast<VKColorData *>(reader.dataRec->swatches->objectForKey(id));
}

// Curve data: the header, one sub-path head and count, the records.
AFPData &curve(AFPData &d, int32_t count, const std::vector<std::pair<double, double>> &records) {
  // The bytes match what readCurveData steps over: 5 of header, 5 of sub-path head, a 4-byte
  // count, then 18 per record (2 and two doubles). Bytes 2 and 3 of the head must not both be
  // zero, or the reader stops there. The count is independent of the number of records, which lets
  // a test store a count that does not fit them.
  d.empty("PCvD").tag("Data").raw({1, 1, 1, 1, 1}).raw({1, 1, 2, 2, 1}).i32(count);
  for (const auto &[x, y] : records) d.raw({4, 4}).f64(x).f64(y);
  return d;
}

TEST(AffinityBuild, SpreadsPagesAndTheirPlaces) {
  AFPData data = AFPDocumentStart(1, 3, true);
  AFPSection(data);
  for (int i = 0; i < 3; ++i) {
    AFPSection(data);
    AFPRectangle(data, {0, 0, 100, 100}, 0x100);
  }
  const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes()));
  ASSERT_EQ(opened.status, 0);
  VKDocumentDataRec *rec = opened.reader->dataRec;
  ASSERT_EQ(rec->masterSpreads->count(), 1);
  // With facing pages the master gets two pages, while each of the three spreads here gets one.
  EXPECT_EQ(spreadAt(rec->masterSpreads, 0)->record.PageCount, 2);
  ASSERT_EQ(rec->spreads->count(), 3);
  for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(spreadAt(rec->spreads, i)->record.PageCount, 1);
  // Starts at 1 because each spread is compared with the one before: its offset is the previous
  // offset plus the pasteboard height plus a gap of 36.
  for (int64_t i = 1; i < 3; ++i) {
    const VKSpreadRec &previous = spreadAt(rec->spreads, i - 1)->record;
    const VKSpreadRec &spread = spreadAt(rec->spreads, i)->record;
    const double board = spread.pasteboardBounds.bottom - spread.pasteboardBounds.top;
    EXPECT_DOUBLE_EQ(spread.ItemTransform.ty, previous.ItemTransform.ty + board + 36);
  }
}

// Every master spread and spread draws its id, its second id and a first id
// for its page layer before the page builders draw theirs.
TEST(AffinityBuild, SpreadIdsAreDrawnBeforeTheirPages) {
  AFPData data = AFPDocumentStart(2, 2, true);
  // One empty section each for two masters and two spreads. The reader takes them as first master,
  // both spreads, second master.
  for (int i = 0; i < 4; ++i) AFPSection(data);
  const AFPOpened opened = AFPOpenBytes(AFPContainer(data.bytes()));
  ASSERT_EQ(opened.status, 0);
  VKDocumentDataRec *rec = opened.reader->dataRec;
  for (VKBinaryDict *dictionary : {rec->masterSpreads, rec->spreads}) {
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->count(), 2);
    for (int64_t i = 0; i < dictionary->count(); ++i) {
      // As an example, a spread with id 100 has 101 as its second id, 102 as the page layer's
      // first id, 103 as the layer's final id and 104 for its first page.
      const VKSpreadRec &spread = spreadAt(dictionary, i)->record;
      SCOPED_TRACE(spread.Self);
      EXPECT_EQ(spread.values[2], spread.Self + 1);
      // The page builders set the page layer up again with the next id.
      const VKSpreadLayerRec &pages = spread.pageLayer->record;
      EXPECT_EQ(pages.ownID, spread.Self + 3);
      EXPECT_EQ(pages.kind, kVKSpreadLayerItems);
      EXPECT_EQ(pages.spreadID, spread.Self);
      EXPECT_EQ(firstPage(spreadAt(dictionary, i))->record.Self, spread.Self + 4);
    }
  }
  // Masters keep their prefix letters.
  EXPECT_STREQ(spreadAt(rec->masterSpreads, 1)->record.NamePrefix->cString(), "B");
}

TEST(AffinityBuild, RectangleBoundsFillStrokeAndLineEnds) {
  Built built = build([](AFPData &d) {
    // The walk keeps a ShpN item at the end of a section only if a fill or line colour came with
    // it, so the colours below are also what makes the item exist.
    d.empty("ShpN").reals("ShpB", {0, 0, 1000, 500});
    AFPFill(d, 0x1100, 1, 0, 0);
    AFPLine(d, 0x2200, 0, 0, 1, 4);
    AFPStyleOfLine(d, 0x3300, 7, 1, 3);
  });
  ASSERT_EQ(built.items.size(), 1u);
  const VKPageItemRec &item = built.items[0]->record;
  const VKPageItemRec &page = firstPage(built.spread)->record;
  EXPECT_EQ(item.itemKind, kVKPageItemFrame);
  EXPECT_EQ(item.shapeCode, kVKPageItemShapeRectangle);
  EXPECT_EQ(item.classCode, kVKPageItemClassFrame);
  // 1000 x 500 pixels at 300 dpi: 240 x 120 points from the page's corner.
  EXPECT_DOUBLE_EQ(item.geometricBounds.left - page.setup.read().pageTransform.tx, 0);
  EXPECT_DOUBLE_EQ(item.geometricBounds.top - page.setup.read().pageTransform.ty, 0);
  EXPECT_DOUBLE_EQ(item.geometricBounds.right - page.setup.read().pageTransform.tx, 240);
  EXPECT_DOUBLE_EQ(item.geometricBounds.bottom - page.setup.read().pageTransform.ty, 120);
  EXPECT_EQ(swatchName(*built.opened.reader, item.FillColor), "R=255 G=0 B=0");
  EXPECT_EQ(swatchName(*built.opened.reader, item.StrokeColor), "R=0 G=0 B=255");
  // The weight is converted like the bounds: 4 pixels times 72 / 300 is 0.96 points.
  EXPECT_DOUBLE_EQ(item.StrokeWeight, 0.96);
  // The stored cap and join codes are not the model's codes: the cap stored as 1 reads back as 2,
  // and the join stored as 3 reads back as 2.
  EXPECT_EQ(item.EndCap, 2);
  EXPECT_EQ(item.EndJoin, 2);
  double miter = 0;
  // The miter limit has no field of its own on the item; it is kept in the attribute dictionary,
  // so the test also checks that the attribute is present.
  EXPECT_NE(VKGetAttribute(item.attributes.get(), kMiterLimitID, &miter), nullptr);
  EXPECT_EQ(miter, 7);
}

TEST(AffinityBuild, MiterLimitsAndSharedLineStyles) {
  struct Case {
    double stored;
    double limit;
  } cases[] = {{0, 1.5}, {0.5, 1}, {7, 7}, {250, 100}};
  // A stored 0 means not given and yields 1.5; other values are held between 1 and 100, so 0.5
  // rises to 1, 7 stays and 250 drops to 100.
  for (const Case &c : cases) {
    Built built = build([&](AFPData &d) {
      d.empty("ShpN").reals("ShpB", {0, 0, 10, 10});
      AFPLine(d, 0x100, 0, 0, 0, 1);
      AFPStyleOfLine(d, 0x100, c.stored, 0, 0);
    });
    ASSERT_EQ(built.items.size(), 1u);
    double miter = 0;
    VKGetAttribute(built.items[0]->record.attributes.get(), kMiterLimitID, &miter);
    EXPECT_EQ(miter, c.limit) << c.stored;
  }
  // Keys that differ in the lowest byte share the first style.
  Built shared = build([](AFPData &d) {
    d.empty("ShpN").reals("ShpB", {0, 0, 10, 10});
    AFPLine(d, 0x100, 0, 0, 0, 1);
    AFPStyleOfLine(d, 0x4401, 7, 1, 1);
    d.empty("ShpN").reals("ShpB", {0, 0, 10, 10});
    AFPLine(d, 0x100, 0, 0, 0, 1);
    AFPStyleOfLine(d, 0x4402, 20, 2, 2);
  });
  ASSERT_EQ(shared.items.size(), 2u);
  // The second item stored 2 and 2 under key 0x4402 but gets the style first seen under 0x4401,
  // whose stored 1 and 1 become cap 2 and join 0.
  EXPECT_EQ(shared.items[1]->record.EndCap, 2);
  EXPECT_EQ(shared.items[1]->record.EndJoin, 0);
}

TEST(AffinityBuild, ItemKinds) {
  Built built = build([](AFPData &d) {
    d.empty("ShpN").empty("ShpE").reals("ShpB", {0, 0, 10, 10});
    // Each shape here gets a fill because a ShpN item without a colour is not finished by a
    // following ShpN: the walk would carry its values over into the next item.
    AFPFill(d, 0x100, 0, 1, 0);
    d.empty("ImgN").reals("ShpB", {0, 0, 10, 10});
    AFPFill(d, 0x100, 0, 1, 0);
    d.empty("ShpN").reals("CvsB", {0, 0, 10, 10});
    AFPFill(d, 0x100, 0, 1, 0);
    d.empty("ShpN").reals("ShpB", {0, 0, 0, 10});  // empty: no item
    AFPFill(d, 0x100, 0, 1, 0);
  });
  // Four items are written and three expected, as the last has a box without width.
  ASSERT_EQ(built.items.size(), 3u);
  EXPECT_EQ(built.items[0]->record.itemKind, 12);
  EXPECT_EQ(built.items[0]->record.shapeCode, 9);
  EXPECT_EQ(built.items[1]->record.shapeCode, 5);
  EXPECT_EQ(built.items[1]->record.ContentType, 1);
  EXPECT_TRUE(built.items[1]->record.graphicContent);
  // The third item opens as ShpN, but its CvsB entry makes the walk retag it as a curve, hence a
  // kind and shape that differ from the first item's.
  EXPECT_EQ(built.items[2]->record.itemKind, 15);
  EXPECT_EQ(built.items[2]->record.shapeCode, 4);
}

TEST(AffinityBuild, TextFramesTakeTheSpreadsTextFrameScale) {
  struct Case {
    double stored;
    double width;
  } cases[] = {{2, 2000}, {1.00001, 1000}, {0.5, 500}};
  // The stored factor is applied to the 1000-wide frame without the 0.24 pixel factor: 2 gives
  // 2000 and 0.5 gives 500. A factor as close to 1 as 1.00001 counts as 1, so the width is exactly
  // 1000 and not 1000.01.
  for (const Case &c : cases) {
    Built built = build([&](AFPData &d) {
      // Scop has to come first, since the walk ignores FTxS until the section is marked as
      // described.
      d.int8("Scop", 1).reals("FTxS", {c.stored, 0, 0, c.stored, 0, 0});
      AFPTextFrame(d, {0, 0, 1000, 1000}, "x");
    });
    ASSERT_EQ(built.items.size(), 1u) << c.stored;
    const VKRect &bounds = built.items[0]->record.geometricBounds;
    EXPECT_DOUBLE_EQ(bounds.right - bounds.left, c.width) << c.stored;
  }
}

TEST(AffinityBuild, NoneFillsAreFlaggedAndItemsNameThePageLayer) {
  Built built = build([](AFPData &d) {
    d.empty("ShpN").reals("ShpB", {0, 0, 10, 10});
    AFPNoFill(d);
    d.empty("ShpN").reals("ShpB", {0, 0, 10, 10});
    AFPFill(d, 0x100, 0, 1, 0);
  });
  ASSERT_EQ(built.items.size(), 2u);
  const VKDocumentDataRec *rec = built.opened.reader->dataRec;
  const VKPageItemRec &unfilled = built.items[0]->record;
  const VKPageItemRec &filled = built.items[1]->record;
  EXPECT_EQ(unfilled.FillColor, rec->noneSwatchID);
  // Bit 0 of the item flags goes with the none swatch; a change to one has to keep the other in
  // step.
  EXPECT_NE(unfilled.itemFlags & 1u, 0u);
  EXPECT_NE(filled.FillColor, rec->noneSwatchID);
  EXPECT_EQ(filled.itemFlags & 1u, 0u);
  // This is the layer's final id, the one set by the page builders, not the first id drawn for it.
  EXPECT_EQ(filled.spreadLayerID, built.spread->record.pageLayer->record.ownID);
}

TEST(AffinityBuild, CurveData) {
  struct Case {
    int32_t count;
    int points;  // -1: no shape
    // Anchors are (count - 1) / 3 + 1 in whole numbers: 4 gives 2, 1 gives 1, 0 also gives 1
    // because -1 / 3 truncates to 0, and -5 gives -1, which is refused. The last count gives
    // 0x30001, one over the limit. The same four records are written each time, so the count alone
    // decides the outcome.
    bool open;
  } cases[] = {
      {4, 2, false}, {1, 1, true}, {0, 1, true}, {-5, -1, true}, {3 * 0x30000 + 1, -1, true}};
  for (const Case &c : cases) {
    Built built = build([&](AFPData &d) {
      d.empty("PCrv").reals("CvsB", {0, 0, 100, 100});
      curve(d, c.count, {{10, 20}, {10, 0}, {100, 50}, {100, 100}});
      AFPFill(d, 0x100, 0, 0, 0);
    });
    ASSERT_EQ(built.items.size(), 1u) << c.count;
    const VKShape *shape = built.items[0]->record.pathShape.get();
    // Refused curve data loses the shape but not the item, which is why the item count above is 1
    // in these cases too.
    if (c.points < 0) {
      EXPECT_EQ(shape, nullptr) << c.count;
      continue;
    }
    ASSERT_NE(shape, nullptr) << c.count;
    auto *path = dynamic_cast<VKPath *>(shape->record.paths->objectAtIndex(0));
    EXPECT_EQ(path->record.points->count(), c.points) << c.count;
    EXPECT_EQ((path->record.flags & kVKPathOpen) != 0, c.open) << c.count;
  }
  // A last anchor on the first one: one point, open.
  Built closing = build([](AFPData &d) {
    d.empty("PCrv").reals("CvsB", {0, 0, 100, 100});
    // For the last anchor the reader uses the third record as the position and ignores the fourth.
    // Here that is (50, 50), the first anchor again, so no second point is added and the path
    // stays open.
    curve(d, 4, {{50, 50}, {10, 0}, {50, 50}, {50, 50}});
    AFPFill(d, 0x100, 0, 0, 0);
  });
  ASSERT_EQ(closing.items.size(), 1u);
  const VKShape *shape = closing.items[0]->record.pathShape.get();
  ASSERT_NE(shape, nullptr);
  auto *path = dynamic_cast<VKPath *>(shape->record.paths->objectAtIndex(0));
  EXPECT_EQ(path->record.points->count(), 1);
  EXPECT_NE(path->record.flags & kVKPathOpen, 0);
}

TEST(AffinityBuild, PathPointsMatchTheItemBounds) {
  Built built = build([](AFPData &d) {
    d.empty("PCrv").reals("CvsB", {0, 0, 1000, 500});
    // The two anchors are the opposite corners of the CvsB box, so the box around the converted
    // points must equal the converted item box.
    curve(d, 4, {{0, 0}, {0, 0}, {1000, 500}, {1000, 500}});
    AFPFill(d, 0x100, 0, 0, 0);
  });
  ASSERT_EQ(built.items.size(), 1u);
  const VKPageItemRec &item = built.items[0]->record;
  ASSERT_TRUE(item.pathShape);
  const VKRect &path = item.PathBoundingBox;
  EXPECT_NEAR(path.left, item.geometricBounds.left, 1e-9);
  EXPECT_NEAR(path.top, item.geometricBounds.top, 1e-9);
  EXPECT_NEAR(path.right, item.geometricBounds.right, 1e-9);
  EXPECT_NEAR(path.bottom, item.geometricBounds.bottom, 1e-9);
}

TEST(AffinityColours, ModelsNamesCacheAndTints) {
  Built built = build([](AFPData &d) {
    // Opens an item, makes its fill the colour target and stores the key after four bytes, where
    // the walk reads it. The caller then writes the colour entries, which land on the item just
    // opened.
    auto rect = [&](uint32_t key) {
      d.empty("ShpN")
          .reals("ShpB", {0, 0, 10, 10})
          .empty("BFCr")
          .tag("BFFl")
          .i32(0)
          .i32(static_cast<int32_t>(key));
    };
    rect(0x100);
    d.empty("GRAY").colour({0.25f});
    rect(0x200);
    d.empty("HSLA").colour({0, 1, 0.5f});
    rect(0x300);
    // This colour is written by hand because its components are 16-bit integers, not floats: 65535
    // is the full lightness of 100 and 32768 the middle, which is 0 for a and b.
    d.empty("LABA").tag("_col").u16(65535).u16(32768).u16(32768).raw(Bytes(14, 0));
    rect(0x400);
    d.empty("CMYK").colour({0, 1, 0, 0});
    rect(0x401);  // the cache: the first swatch of key 0x400, whatever the values
    d.empty("RGBA").colour({0, 0, 1});
    rect(0x500);  // same values as HSLA's colour under another key: found by name
    d.empty("RGBA").colour({1, 0, 0});
    rect(0x600);
    d.empty("RGBA").colour({1, 0, 0}).real("_tnt", 0.5);
    rect(0x700);
    d.empty("FilN");
    rect(0x402);
    d.empty("Colr").empty("RGBA").colour({0, 1, 0});
  });
  ASSERT_EQ(built.items.size(), 9u);
  const vkReader::AFPReader &reader = *built.opened.reader;
  // Gray 0.25 times 255 is 63.75, which rounds to 64 in all three channels.
  EXPECT_EQ(swatchName(reader, built.items[0]->record.FillColor), "R=64 G=64 B=64");
  EXPECT_EQ(swatchName(reader, built.items[1]->record.FillColor), "R=255 G=0 B=0");
  EXPECT_NE(
      swatchOf(reader, built.items[1]->record.FillColor)->record.flags & kVKColorRecordConvertToHsb,
      0u);
  EXPECT_EQ(swatchName(reader, built.items[2]->record.FillColor), "L=100 a=0 b=0");
  EXPECT_EQ(swatchName(reader, built.items[3]->record.FillColor), "C=0 M=100 Y=0 K=0");
  // Keys 0x400 and 0x401 differ in the lowest byte alone, so blue is never made into a swatch for
  // this item and it shares the magenta one.
  EXPECT_EQ(built.items[4]->record.FillColor, built.items[3]->record.FillColor);
  EXPECT_EQ(built.items[5]->record.FillColor, built.items[1]->record.FillColor);
  const VKColorData *tint = swatchOf(reader, built.items[6]->record.FillColor);
  ASSERT_NE(tint, nullptr);
  // A half tint of red becomes a nameless swatch of its own that points at the red swatch as its
  // base, with 0.5 stored as 50 percent.
  EXPECT_EQ(tint->record.baseColorID, built.items[1]->record.FillColor);
  EXPECT_EQ(tint->record.tint, 50);
  EXPECT_FALSE(tint->record.Name);
  EXPECT_EQ(built.items[7]->record.FillColor, reader.dataRec->noneSwatchID);
  // Key 0x402 would match the cached magenta, but a colour marked by Colr gets its own values
  // instead of the cache entry.
  EXPECT_EQ(swatchName(reader, built.items[8]->record.FillColor), "R=0 G=255 B=0");
}

TEST(AffinityText, StoryRunsColumnsAndAttributes) {
  Built hello = build([](AFPData &d) { AFPTextFrame(d, {0, 0, 1000, 1000}, "Hello"); });
  ASSERT_EQ(hello.items.size(), 1u);
  const VKPageItemRec &frame = hello.items[0]->record;
  EXPECT_EQ(frame.itemKind, kVKPageItemTextFrame);
  EXPECT_EQ(frame.StrokeColor, hello.opened.reader->dataRec->noneSwatchID);
  ASSERT_NE(frame.storyLink->story, nullptr);
  const VKStoryRec &story = *frame.storyLink->story;
  // The length is in bytes: five letters and the closing carriage return are 6 UTF-16 units, or 12
  // bytes.
  ASSERT_EQ(story.text->length(), 12);
  const auto *units = reinterpret_cast<const char16_t *>(story.text->bytes());
  EXPECT_EQ(std::u16string(units, 6), u"Hello\r");
  ASSERT_EQ(story.paragraphRuns->count(), 1);
  ASSERT_EQ(story.characterRuns->count(), 1);
  auto *run = dynamic_cast<VKAttributesRun *>(story.paragraphRuns->objectAtIndex(0));
  EXPECT_EQ(run->record.start, 0);
  // The end is the index of the last unit, not one past it: six units run from 0 to 5.
  EXPECT_EQ(run->record.end, 5);
  EXPECT_EQ(run->record.attributes->count(), 0);
  EXPECT_EQ(frame.textFramePreferences.read().TextColumnCount, 1);

  struct Columns {
    int32_t count;
    double gutter;
    int32_t columns;
    double points;
  } columns[] = {{0, 0, 1, 12}, {55, 0, 40, 0}, {3, 0, 3, 0}, {2, 50000, 2, 8640}, {2, 50, 2, 12}};
  // A count of 0 becomes one column with a gutter of 12 points, and 55 is cut to 40. Gutters are
  // converted from pixels, so 50 gives 12; 50000 would give 12000 and is held at 8640.
  for (const Columns &c : columns) {
    Built built = build([&](AFPData &d) {
      AFPTextFrame(d, {0, 0, 100, 100}, "x", c.count, c.gutter);
    });
    ASSERT_EQ(built.items.size(), 1u);
    EXPECT_EQ(built.items[0]->record.textFramePreferences.read().TextColumnCount, c.columns)
        << c.count;
    EXPECT_DOUBLE_EQ(built.items[0]->record.textFramePreferences.read().TextColumnGutter, c.points)
        << c.gutter;
  }

  Built styled = build([](AFPData &d) {
    d.empty("TxtF")
        .reals("FrmB", {0, 0, 100, 100})
        .int32("Blok", 1)
        .text("Utf8", "Hello\u2029World");
    // The second PAtt stores the first paragraph record, and the GAtt that follows stores the
    // second; each Indx sets the end of the record open at that moment.
    d.int32("PAtt", 0).int32("Indx", 6).int32("PAtt", 0).int32("Indx", 2);
    // The size stands at offset 4 of Doub and the last double at offset 36 (4 + 8 + 24). As that
    // one is 0, the walk leaves the 50 undivided.
    d.int8("GAtt", 0)
        .int32("Indx", 99)
        .tag("Doub")
        .i32(0)
        .f64(50)
        .raw(Bytes(24, 0))
        .f64(0)
        .tag("CAP\x01")
        .byte(7);
    // With no further item to follow, the text frame is kept only because a fill entry was given.
    AFPNoFill(d);
  });
  ASSERT_EQ(styled.items.size(), 1u);
  const VKStoryRec &text = *styled.items[0]->record.storyLink->story;
  const auto *stored = reinterpret_cast<const char16_t *>(text.text->bytes());
  // The paragraph separator U+2029 is stored as a carriage return, so both paragraphs end in the
  // same character.
  EXPECT_EQ(stored[5], u'\r');
  ASSERT_EQ(text.paragraphRuns->count(), 2);
  auto *second = dynamic_cast<VKAttributesRun *>(text.paragraphRuns->objectAtIndex(1));
  EXPECT_EQ(second->record.start, 6);
  EXPECT_EQ(second->record.end, 6);  // an end before the start: an empty run
  auto *character = dynamic_cast<VKAttributesRun *>(text.characterRuns->objectAtIndex(0));
  EXPECT_EQ(character->record.end, 11);  // clipped to the text
  double size = 0;
  EXPECT_NE(VKGetAttribute(character->record.attributes.get(), kPointSize, &size), nullptr);
  // 50 pixels times 0.24 are 12 points.
  EXPECT_DOUBLE_EQ(size, 12);
}

}  // namespace
