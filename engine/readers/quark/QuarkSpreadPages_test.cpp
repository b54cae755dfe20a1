// Spread page lists, page-item blocks, item content and shape records of
// newer projects read from bytes made in the test, in the stored forms of
// the versions that differ; each read is checked to end where its data
// ends (the sentinel that follows).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"

namespace {

using quarktest::Bytes;
using quarktest::ItemProject;
using namespace vkReader;

std::string lastError(const ItemProject &p) {
  VKArray *errors = p.document->dataRec->errors;
  if (errors == nullptr || errors->count() == 0) return "";
  return static_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(errors->count() - 1))
      ->parameters;
}

// Item blocks: an empty block, the two key blocks, then a damaged count.
TEST(QuarkItemBlocks, KeyBlocksThenItemsAndDamagedCounts) {
  {
    ItemProject p(Bytes{false}.u32(0).v, 1024, false);
    p.manager->keyBlockMode = 0;
    EXPECT_EQ(p.document->readPageItemBlocks(0), 0);
    EXPECT_TRUE(p.atSentinel());
  }
  {
    // Mode 2 takes M from the first count, mode 1 the key from the second;
    // neither block has items.
    ItemProject p(Bytes{true}.u32(0x00051234).u32(0x00000100).v, 1024, true);
    p.manager->keyBlockMode = 2;
    EXPECT_EQ(p.document->readPageItemBlocks(0), 0);
    EXPECT_EQ(p.manager->keyBlockMode, 1);
    EXPECT_EQ(p.manager->itemMask, 0x1234);
    EXPECT_EQ(p.manager->itemKey, 0x12340000);
    EXPECT_EQ(p.document->readPageItemBlocks(1), 0);
    EXPECT_EQ(p.manager->keyBlockMode, 0);
    // K += M - 0x100 - 1; M = 0x100 + NOT D.
    EXPECT_EQ(p.manager->itemKey, 0x12340000 + 0x1234 - 0x100 - 1);
    const auto d = static_cast<uint16_t>((0x12340000 + 0x1234 - 0x100 - 1) & 0xFFFF);
    EXPECT_EQ(static_cast<uint16_t>(p.manager->itemMask),
              static_cast<uint16_t>(0x100 + static_cast<uint16_t>(~d)));
    EXPECT_TRUE(p.atSentinel());
  }
  {
    // A count that unmasks to a negative number in the third spread.
    ItemProject p(Bytes{false}.u32(0xFFFFFFF0u).v, 1024, false);
    p.manager->keyBlockMode = 0;
    p.manager->itemMask = 0;
    EXPECT_EQ(p.document->readPageItemBlocks(2), -3);
    EXPECT_EQ(lastError(p), "Page Item on Spread #3");
  }
}

TEST(QuarkItemBlocks, ShadowCarriersAndAnchoredItems) {
  ItemProject p({}, 1024, false);
  auto carrier = p.newItem();
  carrier->quark.flags |= kQuarkItemShadowCarrier;
  auto anchored = p.newItem();
  anchored->quark.anchorMark = 1;
  auto plain = p.newItem();
  p.document->anchorCounter = 4;
  for (auto *item : {carrier.get(), anchored.get(), plain.get()})
    p.document->collectBlockItem(item);
  ASSERT_TRUE(p.document->blockItems);
  EXPECT_EQ(p.document->blockItems.get()->count(), 2);
  EXPECT_EQ(p.document->blockItems.get()->objectAtIndex(0), anchored.get());
  ASSERT_TRUE(p.document->anchoredItems);
  ASSERT_EQ(p.document->anchoredItems.get()->count(), 1);
  auto *anchor = static_cast<VKAnchorBox *>(p.document->anchoredItems.get()->objectAtIndex(0));
  EXPECT_EQ(anchor->record.anchorID, 0x414D0004);
  auto *holder = static_cast<VKArray *>(anchor->record.item.get());
  EXPECT_EQ(holder->objectAtIndex(0), anchored.get());
}

// The 10.0 trailer: the marker decides how many bytes follow it.
TEST(QuarkItemBlocks, TrailerMarkerSkips) {
  struct Case {
    const char *marker;
    int extra;  // bytes after the marker (the 'L' test byte included)
  };
  const Case cases[] = {{"MML", 3}, {"MMX", 4}, {"II", 4}, {"LT", 1},
                        {"TS", 2},  {"SI", 3},  {"??", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.marker);
    Bytes b{true};
    b.text(c.marker);
    b.zeros(static_cast<size_t>(c.extra - (static_cast<int>(std::strlen(c.marker)) - 2)));
    b.u32(0);                                                 // no 5-byte entries
    for (int k = 0; k < 4; ++k) b.u32(k == 1 ? 1 : 0).u8(0);  // trailer flags 1 to 4
    b.text("MM").zeros(12);
    ItemProject p(b.v, 2560, true);
    auto item = p.newItem();
    p.document->readItemTrailer(item.get());
    EXPECT_TRUE(p.atSentinel());
    EXPECT_EQ(item->quark.secondFlags >> 36 & 0xF, 2u);
  }
}

TEST(QuarkItemBlocks, ClampsValuesOutOfRange) {
  ItemProject p({}, 1024, false);
  auto item = p.newItem();
  item->record.StrokeWeight = 90 * 1000;
  item->record.FillTint = 150;
  item->record.StrokeTint = 40;
  item->record.GapTint = -1;
  item->record.StrokeType = -4;
  item->record.gapPercent = 250;
  item->record.fillPercent = -3;
  item->record.strokePercent = 60;
  item->quark.strokeOpacity = 101;
  VKQuarkClampItemValues(item.get());
  EXPECT_EQ(item->record.gapPercent, 100);
  EXPECT_EQ(item->record.fillPercent, 100);
  EXPECT_EQ(item->record.strokePercent, 60);
  EXPECT_EQ(item->quark.strokeOpacity, 100);
  EXPECT_EQ(item->record.StrokeWeight, 0);
  EXPECT_EQ(item->record.FillTint, 100);
  EXPECT_EQ(item->record.StrokeTint, 40);
  EXPECT_EQ(item->record.GapTint, 100);
  EXPECT_EQ(item->record.StrokeType, 0);
}

// A shape record of the older layout: header, path offsets, paths.
std::vector<uint8_t> shapeRecord(bool big, const std::vector<std::vector<int32_t>> &paths,
                                 const std::vector<uint16_t> &flags,
                                 const std::vector<int16_t> &declared) {
  Bytes b{big};
  b.u16(1).u16(static_cast<uint32_t>(paths.size()));  // shape flags, path count
  b.u32(10 << 16).u32(20 << 16).u32(110 << 16).u32(220 << 16);
  uint32_t offset = 20 + 4 * static_cast<uint32_t>(paths.size());
  for (const auto &path : paths) {
    b.u32(offset);
    offset += 20 + 4 * static_cast<uint32_t>(path.size());
  }
  for (size_t k = 0; k < paths.size(); ++k) {
    b.u16(flags[k]).u16(static_cast<uint16_t>(declared[k]));
    b.u32(1 << 16).u32(2 << 16).u32(3 << 16).u32(4 << 16);
    for (int32_t value : paths[k]) b.u32(static_cast<uint32_t>(value << 16));
  }
  return b.v;
}

const VKPath *pathAt(const VKShape *shape, int64_t index) {
  return static_cast<const VKPath *>(shape->record.paths.get()->objectAtIndex(index));
}

TEST(QuarkShapes, CurvePointsShortRecordsAndSinglePoints) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    // Nine pairs of curve points: three points of kinds 2, 1, 1.
    std::vector<int32_t> curve;
    for (int k = 0; k < 18; ++k) curve.push_back(10 + k);
    // A single point, whose stored bounds stay.
    std::vector<int32_t> single = {50, 60};
    Bytes b{big};
    b.record(shapeRecord(big, {curve, single}, {0x20, 0}, {9, 1}));
    ItemProject p(b.v, 1024, big);
    VKRef<VKShape> shape;
    p.document->shapes.readShapeData(&shape);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(p.atSentinel());
    ASSERT_EQ(shape.get()->record.pathCount, 2);
    const VKPath *first = pathAt(shape.get(), 0);
    ASSERT_EQ(first->record.points.get()->count(), 3);
    const auto *points = reinterpret_cast<const VKPathPoint *>(first->record.points.get()->bytes());
    EXPECT_EQ(points[0].kind, 2);
    EXPECT_EQ(points[1].kind, 1);
    EXPECT_EQ(points[2].kind, 1);
    // Pairs are vertical then horizontal; a point is its incoming handle,
    // its anchor and its outgoing handle.
    EXPECT_EQ(points[1].leftDirection.x, 17);
    EXPECT_EQ(points[1].leftDirection.y, 16);
    EXPECT_EQ(points[1].anchor.x, 19);
    EXPECT_EQ(points[1].anchor.y, 18);
    EXPECT_EQ(points[1].rightDirection.x, 21);
    const VKPath *second = pathAt(shape.get(), 1);
    EXPECT_EQ(second->record.bounds.top, 1);
    EXPECT_EQ(second->record.bounds.right, 4);
    // The shape's bounds come from the curve path's anchors only.
    EXPECT_EQ(shape.get()->record.bounds.top, first->record.bounds.top);
    EXPECT_EQ(shape.get()->record.bounds.right, first->record.bounds.right);
  }
  {
    // A path that claims more pairs than the record holds takes what fits.
    Bytes b{false};
    b.record(shapeRecord(false, {{1, 2, 3, 4, 5, 6}}, {0}, {200}));
    ItemProject p(b.v, 1024, false);
    VKRef<VKShape> shape;
    p.document->shapes.readShapeData(&shape);
    ASSERT_TRUE(shape);
    EXPECT_EQ(pathAt(shape.get(), 0)->record.points.get()->count(), 3);
  }
  {
    // 10.0: a first word 0 is no record; five bytes in all.
    ItemProject p(Bytes{true}.u16(0).zeros(3).v, 2560, true);
    VKRef<VKShape> shape;
    p.document->shapes.readShapeData(&shape);
    EXPECT_FALSE(shape);
    EXPECT_TRUE(p.atSentinel());
  }
  {
    // 10.0: read piece by piece into the older layout.
    const std::vector<uint8_t> older = shapeRecord(true, {{1, 2, 3, 4}}, {0}, {2});
    ItemProject p(older, 2560, true);
    VKRef<VKShape> shape;
    p.document->shapes.readShapeData(&shape);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(p.atSentinel());
    EXPECT_EQ(pathAt(shape.get(), 0)->record.points.get()->count(), 2);
    EXPECT_EQ(shape.get()->record.bounds.left, 2);
    EXPECT_EQ(shape.get()->record.bounds.bottom, 3);
  }
}

// A path named twice, or an offset into the header, is turned to this
// machine's order once.
TEST(QuarkShapes, RepeatedPathOffsetsAreConvertedOnce) {
  Bytes b{true};
  b.u16(1).u16(3);
  b.u32(10 << 16).u32(20 << 16).u32(110 << 16).u32(220 << 16);
  b.u32(32).u32(32).u32(4);  // the same path twice, then the header's bounds
  b.u16(0).u16(2);
  b.u32(1 << 16).u32(2 << 16).u32(3 << 16).u32(4 << 16);
  for (int32_t value : {1, 2, 3, 4}) b.u32(static_cast<uint32_t>(value << 16));
  Bytes record{true};
  record.record(b.v);
  ItemProject p(record.v, 1024, true);
  VKRef<VKShape> shape;
  p.document->shapes.readShapeData(&shape);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape.get()->record.pathCount, 3);
  const VKPath *path = pathAt(shape.get(), 0);
  ASSERT_EQ(path->record.points.get()->count(), 2);
  const auto *points = reinterpret_cast<const VKPathPoint *>(path->record.points.get()->bytes());
  EXPECT_EQ(points[0].anchor.y, 1);
  EXPECT_EQ(points[0].anchor.x, 2);
  EXPECT_EQ(points[1].anchor.y, 3);
  EXPECT_EQ(points[1].anchor.x, 4);
  // The path named again has no bytes left to read, but its header reads
  // as the first's.
  const VKPath *again = pathAt(shape.get(), 1);
  EXPECT_EQ(again->record.bounds.top, 1);
  EXPECT_EQ(again->record.bounds.right, 4);
}

// Page lists of 4.x, 8.0 and 10.0 and their refusals.
TEST(QuarkSpreadPageLists, StoredFormsAndRefusals) {
  for (int32_t count : {0, 256}) {
    ItemProject p(Bytes{true}.zeros(3).u16(static_cast<uint32_t>(count)).v, 2560, true);
    EXPECT_EQ(p.document->readSpreadPages(0), -3);
    EXPECT_EQ(p.manager->readFailed, 1);
  }
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    Bytes list{big};
    list.u16(2).u8(0).u8(0);
    for (int page = 0; page < 2; ++page) {
      list.u32(10 << 16).u32(20 << 16).u32(800 << 16).u32(620 << 16).zeros(8);
      list.u16(0).u16(0);                                     // master number, flags
      list.u8(0x80).u8('A').u8(0).u8(0);                      // prefix
      list.u16(static_cast<uint32_t>(7 + page)).u8(1).u8(0);  // page number, format
      list.u32(36 << 16).u32(36 << 16).u32(36 << 16).u32(36 << 16);
      list.u16(2).u16(0).u32(12 << 16).zeros(4);
    }
    ASSERT_EQ(list.size(), 4u + 2 * 64);
    ItemProject p(Bytes{big}.record(list.v).v, 1024, big);
    VKRef<VKData> pageList;
    std::vector<VKRef<VKData>> guides, extras;
    VKRef<VKData> spreadGuides;
    p.document->readPageList(&pageList, &guides, &extras, &spreadGuides);
    ASSERT_TRUE(pageList);
    ASSERT_EQ(pageList.get()->length(), 8 + 2 * 104);
    const uint8_t *bytes = pageList.get()->bytes();
    int16_t value16 = 0;
    int32_t value32 = 0;
    std::memcpy(&value16, bytes, 2);
    EXPECT_EQ(value16, 2);
    const uint8_t *second = bytes + 8 + 104;
    std::memcpy(&value32, second + 12, 4);
    EXPECT_EQ(value32, 620 << 16);
    std::memcpy(&value16, second + 28, 2);
    EXPECT_EQ(value16, 8);
    std::memcpy(&value32, second + 60, 4);
    EXPECT_EQ(value32, 12 << 16);
    char16_t unit = 0;
    std::memcpy(&unit, second + 32, 2);
    EXPECT_EQ(unit, big ? u'\u00C4' : u'\u20AC');
    std::memcpy(&value16, second + 70, 2);
    EXPECT_EQ(value16, 2);
    EXPECT_TRUE(p.atSentinel());
  }
  {
    // A record shorter than its pages is refused.
    ItemProject p(Bytes{false}.record(Bytes{false}.u16(2).u16(0).zeros(64).v).v, 1024, false);
    VKRef<VKData> pageList;
    std::vector<VKRef<VKData>> guides, extras;
    VKRef<VKData> spreadGuides;
    p.document->readPageList(&pageList, &guides, &extras, &spreadGuides);
    EXPECT_FALSE(pageList);
  }
}

TEST(QuarkSpreadPageLists, MasterNames) {
  struct Case {
    int32_t index;
    std::string text;
    std::u16string prefix;
    std::u16string name;
    int32_t version = 1024;  // from 2048 the name is UTF-16 in file order
    bool big = false;
  };
  // Without a stored name: the localized word, a space and the prefix.
  const Case cases[] = {{29, "", u"BB", u"Master BB"},
                        {2, "B-Body", u"B", u"Body"},
                        {3, "Body", u"B", u"Body"},
                        {28, "", u"BA", u"Master BA"},
                        {2, "C-Cover", u"C", u"Cover", 2048, false},
                        {2, "C-Cover", u"C", u"Cover", 2048, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    SCOPED_TRACE(c.version);
    ItemProject p({}, c.version, c.big);
    VKDocumentDataRec *data = p.document->dataRec;
    VKReleaseAndNull(&data->masterSpreads);
    data->masterSpreads = new VKBinaryDict(32, 8);
    for (int k = 0; k < 30; ++k) {
      auto spread = VKRef<VKSpread>::adopt(new VKSpread());
      data->masterSpreads->setObjectForKey(spread.get(), k + 1, 0, 0);
    }
    std::vector<uint8_t> stored(c.text.begin(), c.text.end());
    stored.push_back(0);
    if (c.version >= 2048) {
      stored.clear();
      for (char letter : c.text) {
        stored.push_back(c.big ? 0 : static_cast<uint8_t>(letter));
        stored.push_back(c.big ? static_cast<uint8_t>(letter) : 0);
      }
    }
    auto record =
        VKRef<VKData>::adopt(new VKData(static_cast<int64_t>(stored.size()), 1, 0, 1, true));
    std::memcpy(record.get()->bytes(), stored.data(), stored.size());
    p.document->nameMasterSpread(c.index, c.text.empty() ? nullptr : record.get());
    auto *spread = static_cast<VKSpread *>(data->masterSpreads->objectAtIndex(c.index - 2));
    ASSERT_TRUE(spread->record.NamePrefix);
    EXPECT_EQ(std::u16string(spread->record.NamePrefix.get()->uniChars(),
                             static_cast<size_t>(spread->record.NamePrefix.get()->length())),
              c.prefix);
    ASSERT_TRUE(spread->record.BaseName);
    EXPECT_EQ(std::u16string(spread->record.BaseName.get()->uniChars(),
                             static_cast<size_t>(spread->record.BaseName.get()->length())),
              c.name);
  }
}

// Item content: group members, a 10.0 Bezier line, the baseline grid probe.
TEST(QuarkItemContent, MembersLinesAndBaselineGrids) {
  {
    ItemProject p(Bytes{true}.record(Bytes{true}.u32(4).u32(9).u32(11).v).v, 1024, true);
    auto item = p.newItem();
    item->record.itemKind = kVKPageItemGroup;
    QuarkItemRecord record;
    EXPECT_EQ(p.document->itemContent.readItemContent(&record, item.get()), 0);
    ASSERT_EQ(item->quark.members.size(), 3u);
    EXPECT_EQ(item->quark.members[1].key, 9);
    EXPECT_TRUE(p.atSentinel());
  }
  {
    // Shape code 3 without its outline record (first word 0, 3 bytes), then
    // the one separator byte; the line falls back to shape 4.
    ItemProject p(Bytes{true}.u16(0).zeros(3).u8(0).v, 2560, true);
    auto item = p.newItem();
    item->record.itemKind = 0;
    item->record.shapeCode = 3;
    item->quark.runaroundType = 0;
    EXPECT_EQ(p.document->itemContent.readItemPaths(item.get()), 0);
    EXPECT_EQ(item->record.shapeCode, 4);
    EXPECT_TRUE(p.atSentinel());
  }
  {
    // Runaround type 6 without path values reads no outline and still moves
    // the item mask on.
    ItemProject p({}, 1024, false);
    auto item = p.newItem();
    item->record.itemKind = 0;
    item->record.shapeCode = 1;
    item->quark.runaroundType = 6;
    p.manager->itemMask = 5;
    EXPECT_EQ(p.document->itemContent.readItemPaths(item.get()), 0);
    EXPECT_EQ(p.manager->itemMask, 6);
    EXPECT_EQ(item->quark.runaroundType, 1);
    EXPECT_TRUE(p.atSentinel());
  }
  for (int32_t count : {5, 4}) {
    SCOPED_TRACE(count);
    // 8.0 text box continuing a chain: two raw records, then the probe.
    Bytes b{false};
    b.record({}).record({});
    if (count == 5) {
      b.zeros(4).u32(5);
      for (int entry = 0; entry < 5; ++entry) {
        std::vector<uint8_t> bytes(67, 0);
        if (entry == 3) {
          const int32_t increment = 0x8000;  // 0.5
          const int32_t offset = 3 << 16;
          std::memcpy(bytes.data() + 12, &increment, 4);
          std::memcpy(bytes.data() + 20, &offset, 4);
        }
        b.raw(bytes);
      }
      b.zeros(4);
    } else {
      // Not a grid: the probe's bytes are one raw record.
      b.record(Bytes{false}.u32(4).u32(0).v);
    }
    ItemProject p(b.v, 2048, false);
    p.document->baselineGridIncrement = 14;
    auto item = p.newItem();
    item->record.itemKind = kVKPageItemTextFrame;
    item->record.shapeCode = 5;
    item->quark.chainPrevious = 1;
    EXPECT_EQ(p.document->itemContent.readTextBoxContent(item.get()), 0);
    EXPECT_TRUE(p.atSentinel());
    const VKBaselineFrameGridRec &grid = item->record.setup.read().baselineFrameGrid;
    if (count == 5) {
      EXPECT_EQ(grid.UseCustomBaselineFrameGrid, 1);
      EXPECT_EQ(grid.BaselineFrameGridIncrement, 14);
      EXPECT_EQ(grid.StartingOffsetForBaselineFrameGrid, 3);
    } else {
      EXPECT_EQ(grid.UseCustomBaselineFrameGrid, 0);
    }
  }
}

}  // namespace

namespace {

// A 10.0 shape record whose counts ask for more than the file holds ends
// with a read status and no shape.
TEST(QuarkShapes, HostileCountsInTheNewerForm) {
  Bytes b{true};
  b.u16(1).u16(1000).zeros(16).zeros(4 * 1000);
  b.u16(0x20).u16(30 * 1000).zeros(16);
  ItemProject p(b.v, 2560, true);
  VKRef<VKShape> shape;
  p.document->shapes.readShapeData(&shape);
  EXPECT_FALSE(shape);
  EXPECT_NE(p.manager->readFailed, 0);
}

}  // namespace

namespace {

// Guides of a 5.0 list (three counts, 40-byte entries): one at 1 pt, which
// is dropped, and one at 2 pt on the spread's last page; a locked one.
TEST(QuarkSpreadPageLists, GuidesOutsideThePasteboardAreDropped) {
  ItemProject p({}, 1280, false);
  VKDocumentDataRec *data = p.document->dataRec;
  VKReleaseAndNull(&data->spreads);
  data->spreads = new VKBinaryDict(4, 4);
  auto spread = VKRef<VKSpread>::adopt(new VKSpread());
  auto pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
  pageLayer.get()->record.items = VKRef<VKArray>::adopt(new VKArray());
  auto page = p.newItem();
  pageLayer.get()->record.items.get()->addObject(page.get());
  spread.get()->record.pageLayer = pageLayer;
  auto guideLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
  spread.get()->record.guideLayers = VKRef<VKArray>::adopt(new VKArray());
  spread.get()->record.guideLayers.get()->addObject(guideLayer.get());
  data->spreads->setObjectForKey(spread.get(), 1, 0, 0);
  // The document's guide colours: id 9 is pure red.
  Bytes colours{false};
  colours.u32(0).u8(0).u8(0).u8(0).u8(1);  // count 1, big-endian in every file
  colours.u8(0).u8(0).u8(0).u8(9).zeros(16).u8(0xFF).u8(0xFF).u8(0).u8(0).u8(0).u8(0).zeros(4);
  Bytes extension{false};
  extension.u32(static_cast<uint32_t>(colours.v.size())).u8('C').u8('K').u8('U').u8('g').u32(0);
  extension.v.insert(extension.v.end(), colours.v.begin(), colours.v.end());
  auto xtension =
      VKRef<VKData>::adopt(new VKData(static_cast<int64_t>(extension.v.size()), 1, 0, 1, true));
  std::memcpy(xtension.get()->bytes(), extension.v.data(), extension.v.size());
  p.document->navigation.readXTensionData(0, xtension.get());
  Bytes list{false};
  list.u16(2).u16(1).u16(0).u16(0);
  for (int32_t position : {1, 2, 30}) {
    list.u32(static_cast<uint32_t>(position) << 16)
        .u32(position == 2 ? 9 : 0)
        .u32(0)
        .u16(position == 30 ? 1 : 0)
        .u16(0);
    list.zeros(20).u32(0);
  }
  auto record = VKRef<VKData>::adopt(new VKData(static_cast<int64_t>(list.size()), 1, 0, 1, true));
  std::memcpy(record.get()->bytes(), list.v.data(), list.size());
  p.document->readSpreadGuideList(record.get(), 0);
  const VKArray *guides = guideLayer.get()->record.items.get();
  ASSERT_NE(guides, nullptr);
  ASSERT_EQ(guides->count(), 2);
  auto guideAt = [&](int64_t index) {
    auto *item = static_cast<VKPageItem *>(guides->objectAtIndex(index));
    return reinterpret_cast<const VKGuideRec *>(item->record.rare->buffer.get()->bytes());
  };
  EXPECT_EQ(guideAt(0)->Location, 1);
  EXPECT_EQ(guideAt(0)->Orientation, kVKGuideVertical);
  EXPECT_EQ(guideAt(0)->Locked, 0);
  EXPECT_EQ(guideAt(1)->Orientation, kVKGuideHorizontal);
  EXPECT_EQ(guideAt(1)->Locked, 1);
  // The guide of colour 9 takes a stock colour of its RGB; the other keeps
  // the document's guide colour.
  const uint16_t red[3] = {0xFFFF, 0, 0};
  EXPECT_EQ(guideAt(0)->GuideColor, VKAddStockColor(data, red));
  EXPECT_EQ(guideAt(1)->GuideColor, data->guidePreference.RulerGuidesColor);
}

}  // namespace
