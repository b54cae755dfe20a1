// Spreads, spread layers and page items of InDesign documents made by the
// test container writer, and the classification of items by their paths.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKQRCode.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/classes/VKTimingGroup.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/indesign/InDesignEPSImage.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::errorsOf;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDErrorEntry;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;

// Default class for object(), and the class that the classification tests set on records they
// build by hand. A test that passes no class code therefore gets a frame.
constexpr int32_t kFrameClass = kVKPageItemClassFrame;

// Collects objects in a little-endian container of a chosen version, then builds and opens it. All
// object() calls must come before open(), because open() adds the root objects and builds the
// bytes; an object added afterwards would not be in the opened document. The version is fixed at
// construction, so tests that vary it make one fixture per version.
struct SpreadsFixture {
  explicit SpreadsFixture(uint32_t major = 8, uint32_t minor = 0) : writer(true, major, minor) {}

  // Gives an empty buffer in the writer's own byte order. Payloads have to start from it, or from
  // an IDBytes of the same order, to match the container around them.
  IDBytes bytes() const { return writer.bytesInOrder(); }
  // Each packet is a tag with its payload. An id that some packet names but that is not added here
  // stands for a missing object, which several tests rely on.
  void object(int32_t id, const IDPackets &packets, int32_t classCode = kFrameClass) {
    writer.addObjectInPages(id, classCode, objectData(writer, packets), {});
  }
  // The document packets go into the root object, for example {1281, ids({20})} to list spread 20.
  // The tests then call read() for the whole document or readPageItem() for a single item.
  OpenedInDesign open(const IDPackets &documentPackets = {}) {
    addRootObjects(writer, documentPackets, {});
    return openInDesign(writer.build());
  }
  // Writes the skipped words as zeros, then the count, then the ids. For example ids({30}, 2)
  // gives the words 0, 0, 1, 30, and an empty list still writes its count of 0.
  std::vector<uint8_t> ids(const std::vector<uint32_t> &list, uint32_t skipped = 0) const {
    IDBytes out = bytes();
    for (uint32_t at = 0; at < skipped; ++at) out.u32(0);
    out.u32(static_cast<uint32_t>(list.size()));
    for (uint32_t id : list) out.u32(id);
    return out.bytes();
  }
  // The six values are stored as a, b, c, d, tx, ty with b and c fixed at 0, so these matrices
  // scale and move but do not rotate or skew. matrix(1, 1, 10, 20) is a plain move by (10, 20).
  std::vector<uint8_t> matrix(double a, double d, double tx, double ty) const {
    return bytes().real(a).real(0).real(0).real(d).real(tx).real(ty).bytes();
  }
  // Stored order is left, top, right, bottom, while VKRect is initialised as top, left, bottom,
  // right. Expected values further down depend on the readers making that change of order.
  std::vector<uint8_t> bounds(double left, double top, double right, double bottom) const {
    return bytes().real(left).real(top).real(right).real(bottom).bytes();
  }

  // Open to the tests because the preview objects of class 297 are added to it as raw bytes,
  // without the packet wrapping that object() applies.
  IDContainerWriter writer;
};

// Gives null for a missing array or an index past its end, so that a test can fail on ASSERT_NE
// instead of crashing. The index must not be negative, and the cast is unchecked, so the array has
// to hold page items. Callers use the result without adopting it.
VKPageItem *itemAt(const VKArray *items, int64_t index) {
  return items != nullptr && index < items->count()
             ? static_cast<VKPageItem *>(items->objectAtIndex(index))
             : nullptr;
}

// Looks a spread up by its position in the dictionary, not by its object id: the first listed
// spread is at 0 even when its id is 20. A null dictionary or a position past the end gives null.
VKSpread *spreadAt(const VKBinaryDict *spreads, int64_t index) {
  return spreads != nullptr && index < spreads->count()
             ? static_cast<VKSpread *>(spreads->objectAtIndex(index))
             : nullptr;
}

// One spread (20) of one page (30) with a page layer (21), a second slot
// (22, never read), a content layer (23) of a group (40) of three children
// of which one (43) is missing, and a guide layer (24).
TEST(InDesignSpreads, LayersPagesAndItems) {
  SpreadsFixture f;
  // After the two skipped words the list has four slots. The first becomes the page layer, the
  // second is passed over, and the rest are sorted into content and guide layers. Packet 1390
  // supplies the item transform, hence the tx of 10 expected below.
  f.object(20, {{1283, f.ids({21, 22, 23, 24}, 2)}, {1390, f.matrix(1, 1, 10, 20)}}, 1281);
  f.object(21, {{770, f.bytes().u32(300).u16(0).bytes()}, {771, f.ids({30}, 2)}}, 1289);
  f.object(23, {{770, f.bytes().u32(300).u16(0).bytes()}, {771, f.ids({40}, 2)}}, 1289);
  // The closing 1 in packet 770 is what sets this guide layer apart from layer 23, which stores 0
  // there. All three layers share the layer id 300, so the id cannot be what separates them.
  f.object(24, {{770, f.bytes().u32(300).u16(1).bytes()}, {771, f.ids({}, 2)}}, 1289);
  // The page keeps its own bounds and its placed bounds apart. PathBoundingBox holds the stored
  // rectangle, with bottom 792, while geometricBounds has the 1484 transform applied, so left
  // becomes 0 - 306 = -306.
  f.object(30, {{1501, f.bounds(0, 0, 612, 792)}, {1484, f.matrix(1, 1, -306, -396)}}, 1295);
  // A children packet is two unused words, a count and the ids. The missing child 43 sits between
  // the two present ones, so the test also shows how the reader closes the gap.
  f.object(40, {{347, f.bytes().u32(0).u32(0).u32(3).u32(41).u32(43).u32(42).bytes()}}, 1025);
  f.object(41, {{337, f.matrix(1, 1, 5, 6)}});
  // Between them the two packets make the item hidden (stored 0) and locked (stored 1), which the
  // flag checks on the second group member confirm.
  f.object(42, {{11314, f.bytes().u16(0).bytes()}, {11309, f.bytes().u32(1).bytes()}});
  auto opened = f.open({{1281, f.ids({20})}});
  ASSERT_EQ(opened->read(), 0);

  const VKDocumentDataRec *rec = opened->dataRec;
  EXPECT_EQ(rec->spreadCount, 1);
  EXPECT_EQ(rec->pageCount, 1);
  VKSpread *spread = spreadAt(rec->spreads, 0);
  ASSERT_NE(spread, nullptr);
  EXPECT_EQ(spread->record.Self, 20);
  EXPECT_EQ(spread->record.PageCount, 1);
  EXPECT_DOUBLE_EQ(spread->record.ItemTransform.tx, 10);
  ASSERT_TRUE(spread->record.pageLayer);
  VKPageItem *page = itemAt(spread->record.pageLayer->record.items.get(), 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->record.classCode, 1295);
  EXPECT_DOUBLE_EQ(page->record.PathBoundingBox.bottom, 792);
  EXPECT_DOUBLE_EQ(page->record.geometricBounds.left, -306);

  // Slots 23 and 24 give one layer in each list. Slot 22 adds to neither, not even as a
  // placeholder.
  ASSERT_EQ(spread->record.itemLayers->count(), 1);
  ASSERT_EQ(spread->record.guideLayers->count(), 1);
  auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
  EXPECT_EQ(layer->record.layerID, 300);
  VKPageItem *group = itemAt(layer->record.items.get(), 0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->record.itemKind, kVKPageItemGroup);
  ASSERT_TRUE(group->record.groupMembers);
  // A missing child is dropped and not replaced by an empty entry: of 41, 43 and 42 two remain,
  // and 42 moves from the third stored place to index 1.
  ASSERT_EQ(group->record.groupMembers->count(), 2);
  VKPageItem *second = itemAt(group->record.groupMembers.get(), 1);
  EXPECT_EQ(second->record.Self, 42);
  EXPECT_EQ(second->record.itemFlags & kVKPageItemVisible, 0u);
  EXPECT_NE(second->record.itemFlags & kVKPageItemLocked, 0u);
  EXPECT_EQ(second->record.parentItem, group);

  // The missing child is named with its spread; the second slot (22, no
  // object) is never looked up.
  const std::vector<IDErrorEntry> errors = errorsOf(opened.document.get());
  // The error must appear exactly once, and its text numbers the spread from 1 by its place in the
  // list instead of giving the object id 20.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), IDErrorEntry{3, 17, "Page Item on Spread #1"}),
            1);
  // Looking up slot 22 would have failed and left an error naming "Spread Layer", as the absent
  // layer 61 does in the next test. Finding no such text proves that the slot was passed over.
  for (const IDErrorEntry &error : errors)
    EXPECT_EQ(error.text.find("Spread Layer"), std::string::npos);
}

// Master spreads come from the objects of their class when the document
// lists none, step no progress, and a spread without pages is recorded.
TEST(InDesignSpreads, MastersByClassAndMissingPieces) {
  SpreadsFixture f;
  // The master is not listed in the root packets, so it can be found by its class 5121 alone. Its
  // layer 51 exists but holds no page, which leads to the "Spread Page on Master Spread #1" error.
  f.object(50, {{5122, f.bytes().string8("A").string8("Master").bytes()}, {1283, f.ids({51}, 2)}},
           5121);
  f.object(51, {{771, f.ids({}, 2)}}, 1289);
  // Layer 61 has no object, so this spread lacks both its layer and its page, and each lack is
  // expected as an error of its own.
  f.object(60, {{1283, f.ids({61}, 2)}}, 1281);
  auto opened = f.open({{1281, f.ids({60, 99})}});
  ASSERT_EQ(opened->read(), 0);
  const VKDocumentDataRec *rec = opened->dataRec;
  // The master is counted even though it has no page. Missing pieces end up in the error list, and
  // read() still returns 0.
  EXPECT_EQ(rec->masterSpreadCount, 1);
  VKSpread *master = spreadAt(rec->masterSpreads, 0);
  ASSERT_NE(master, nullptr);
  EXPECT_STREQ(master->record.NamePrefix->cString(), "A");
  EXPECT_STREQ(master->record.BaseName->cString(), "Master");
  EXPECT_NE(master->record.flags & kVKSpreadMaster, 0u);
  // Spread 99 is missing: a placeholder keeps one spread per entry.
  EXPECT_EQ(rec->spreads->count(), 2);
  const std::vector<IDErrorEntry> errors = errorsOf(opened.document.get());
  // Requires exactly one matching entry, so an error reported twice fails the test just as a
  // missing one does.
  auto has = [&](const IDErrorEntry &entry) {
    return std::count(errors.begin(), errors.end(), entry) == 1;
  };
  EXPECT_TRUE(has({3, 17, "Spread Page on Master Spread #1"}));
  EXPECT_TRUE(has({3, 17, "Spread Layer on Spread #1"}));
  EXPECT_TRUE(has({3, 17, "Spread Page on Spread #1"}));
  // The number 2 is the place of id 99 in the list {60, 99}. It matches the placeholder that keeps
  // later spreads at their listed positions.
  EXPECT_TRUE(has({3, 17, "Spread #2"}));
}

// With neither a list nor objects of the master class, reading still succeeds. The lack is
// recorded under code 16, not the 17 used for objects that are named but absent, and masterSpreads
// stays null instead of becoming an empty dictionary, so users of it have to check for null.
TEST(InDesignSpreads, NoListAndNoObjects) {
  SpreadsFixture f;
  auto opened = f.open();
  ASSERT_EQ(opened->read(), 0);
  const std::vector<IDErrorEntry> errors = errorsOf(opened.document.get());
  EXPECT_EQ(std::count(errors.begin(), errors.end(), IDErrorEntry{3, 16, "Master Spread #1"}), 1);
  EXPECT_EQ(opened->dataRec->masterSpreads, nullptr);
}

// Spread settings: the transform before 5.0, an ignored 12-byte 83328, the
// timing placements and the flattener.
TEST(InDesignSpreads, SpreadSettings) {
  // The same packets are read at two versions to show which side of the boundary uses packet 337
  // as the spread's transform. At 5 its scale of 2 is taken. At 6 it is not, and as the spread has
  // no 1390 packet, a stays at 1.
  for (const uint32_t major : {5u, 6u}) {
    SpreadsFixture f(major);
    IDBytes timing = f.bytes();
    timing.u32(1).u32(3).u32(1);  // list count, trigger + 1, one group
    timing.u32(2);                // two targets
    // Both targets store the same values apart from their ids, 70 and 71. The placements 0 and 1
    // expected below therefore depend on a target's position in its group, not on a number stored
    // with it.
    for (uint32_t target = 0; target < 2; ++target) {
      timing.u32(70 + target).u32(1).u32(2).u16(1).u16(9).real(0.5);
    }
    // The 4 that follows the targets becomes the group's Plays. A reader that takes a wrong number
    // of bytes per target would not find it here.
    timing.u32(4).u16(1);
    f.object(
        20,
        {{337, f.matrix(2, 2, 1, 1)},
         {83328, f.bytes().u32(0).u32(0).u32(5).bytes()},
         {132461, timing.bytes()},
         {67635,
          f.bytes().u32(2).u32(0).real(0.75).u32(0x91).real(150).real(300).real(0).real(0).bytes()},
         {1283, f.ids({21}, 2)}},
        1281);
    f.object(21, {{771, f.ids({30}, 2)}}, 1289);
    f.object(30, {{1501, f.bounds(0, 0, 10, 10)}}, 1295);
    auto opened = f.open({{1281, f.ids({20})}});
    ASSERT_EQ(opened->read(), 0);
    VKSpread *spread = spreadAt(opened->dataRec->spreads, 0);
    ASSERT_NE(spread, nullptr);
    EXPECT_DOUBLE_EQ(spread->record.ItemTransform.a, major == 5 ? 2.0 : 1.0) << major;
    // The 12-byte 83328 packet must leave TabOrder unset, although its last word, 5, is not zero.
    EXPECT_FALSE(spread->record.TabOrder);
    const VKDynamicTargetRec &target = spread->record.dynamicTarget;
    EXPECT_EQ(target.values[1], 3);
    ASSERT_TRUE(target.attributes);
    // Groups are kept in a dictionary keyed by their position, so the one group of this packet has
    // key 0.
    auto *group = static_cast<VKTimingGroup *>(target.attributes->objectForKey(0));
    ASSERT_NE(group, nullptr);
    // The targets are a raw byte buffer viewed as an array of entries, and nothing in that view
    // checks its length. The count must be asserted before entries[1] is read.
    ASSERT_EQ(group->record.targetCount, 2);
    const auto *entries =
        reinterpret_cast<const VKTimingTargetEntry *>(group->record.targets->bytes());
    EXPECT_EQ(entries[0].Placement, 0);
    EXPECT_EQ(entries[1].Placement, 1);
    EXPECT_EQ(entries[1].objectID, 71);
    EXPECT_DOUBLE_EQ(entries[1].DelaySeconds, 0.5);
    EXPECT_EQ(group->record.Plays, 4);
    EXPECT_EQ(spread->record.flattener.value, 1);
    EXPECT_EQ(spread->record.flattener.FlattenerOverride, 2);
    EXPECT_EQ(spread->record.flattener.flags, 0x91u);
    // Index 1 holds 300, the second of the reals that follow the flags word 0x91 in packet 67635.
    EXPECT_DOUBLE_EQ(spread->record.flattener.values[1], 300);
  }
}

// An item that lists itself among its children is read once, with an
// error, instead of recursing without end.
TEST(InDesignPageItems, ItemNamingItsAncestor) {
  SpreadsFixture f;
  // Group 40 holds 41, which in turn names 40. Reading goes 40, 41, and then refuses the second 40
  // because it is still being read further up.
  f.object(40, {{347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()}}, 1025);
  f.object(41, {{347, f.bytes().u32(0).u32(0).u32(1).u32(40).bytes()}}, 1025);
  auto opened = f.open();
  // An item can be read on its own, without read() on the document first. The caller owns the
  // result, hence the adopt. The first argument is the class code that spreads carry in these
  // tests.
  auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(item);
  VKPageItem *child = itemAt(item->record.groupMembers.get(), 0);
  ASSERT_NE(child, nullptr);
  // The refused child leaves an empty member list, not a null one; this line dereferences it
  // without a check.
  EXPECT_EQ(child->record.groupMembers->count(), 0);
  EXPECT_EQ(errorsOf(opened.document.get()).size(), 1u);
}

// A text frame's own inset spacing (packet 14115) reaches its text frame
// options, over the document's default ones.
TEST(InDesignPageItems, TextFrameInsetSpacing) {
  SpreadsFixture f;
  // The frame becomes a text frame through its child 41 of class 611. The inset packet is three
  // words followed by four reals, all different, so a swapped side would show.
  f.object(40,
           {{347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()},
            {14115, f.bytes().u32(0).u32(0).u32(0).real(1).real(2).real(3).real(4).bytes()}},
           kFrameClass);
  f.object(41, {{1, {0, 0, 0, 0}}}, 611);
  auto opened = f.open();
  auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->record.itemKind, kVKPageItemTextFrame);
  const VKRect &insets = item->record.textFramePreferences.read().InsetSpacing;
  const VKRect &packet = item->record.extras->thirdRectangle;
  // The insets are compared with the rectangle kept from the packet instead of with literal
  // numbers. Without this check, two rectangles left at zero would agree and the test would pass
  // though nothing had been read.
  EXPECT_FALSE(VKRectIsEmpty(&packet));
  EXPECT_DOUBLE_EQ(insets.top, packet.top);
  EXPECT_DOUBLE_EQ(insets.left, packet.left);
  EXPECT_DOUBLE_EQ(insets.bottom, packet.bottom);
  EXPECT_DOUBLE_EQ(insets.right, packet.right);
}

// Packets read by version and by length.
TEST(InDesignPageItems, PacketEdgeCases) {
  // The lambdas capture nothing, which lets them convert to plain function pointers. That is why
  // the fixture is handed to packets() as an argument: the payloads need its byte order.
  struct Case {
    uint32_t major;
    uint32_t minor;
    IDPackets (*packets)(const SpreadsFixture &);
    void (*check)(const VKPageItemRec &);
  };
  const Case cases[] = {
      // A 6.0 page with only 337: the master transform follows it; 340 after
      // a page packet gives the page bounds.
      {6, 0,
       [](const SpreadsFixture &f) -> IDPackets {
         // Both 1306 and 340 carry bounds here. The later 340 decides, so right and bottom are 50
         // and 60 and not the 3 and 4 of packet 1306.
         return {{337, f.matrix(1, 1, 7, 8)},
                 {1306, f.bounds(1, 2, 3, 4)},
                 {340, f.bounds(0, 0, 50, 60)}};
       },
       [](const VKPageItemRec &r) {
         EXPECT_DOUBLE_EQ(r.setup.read().MasterPageTransform.tx, 7);
         EXPECT_DOUBLE_EQ(r.setup.read().pageTransform.ty, 8);
         EXPECT_DOUBLE_EQ(r.PathBoundingBox.right, 50);
         EXPECT_DOUBLE_EQ(r.PathBoundingBox.bottom, 60);
       }},
      // A 53-byte 5135 at 7.0: only the applied master.
      {7, 0,
       [](const SpreadsFixture &f) -> IDPackets {
         // The length is 4 + 2 + 47 = 53 bytes. The filler is 0x40 and not 0, so that a reader
         // which took it for a transform would produce something other than the identity checked
         // below.
         IDBytes packet = f.bytes();
         packet.u32(77).u16(0);
         for (int at = 0; at < 47; ++at) packet.u8(0x40);
         return {{5135, packet.bytes()}};
       },
       [](const VKPageItemRec &r) {
         EXPECT_EQ(r.AppliedMaster, 77);
         EXPECT_TRUE(VKTransformIsIdentity(&r.setup.read().MasterPageTransform));
       }},
      // 41991 at 5.0: only the graphic proxies flag changes.
      {5, 0,
       [](const SpreadsFixture &f) -> IDPackets {
         // The second word is 1, yet the all-resources flag has to stay clear at this version. The
         // word is kept in exportValue instead.
         return {{41991, f.bytes().u16(0).u16(1).bytes()}};
       },
       [](const VKPageItemRec &r) {
         EXPECT_EQ(r.itemFlags & kItemIncludeGraphicProxies, 0u);
         EXPECT_EQ(r.itemFlags & kItemIncludeAllResources, 0u);
         EXPECT_EQ(r.native.read().exportValue, 1);
       }},
      // A text path with stored zeros: effect 0, alignments 3 and 2.
      {8, 0,
       [](const SpreadsFixture &f) -> IDPackets {
         // Some stored zeros are translated, not copied: the two alignments come out as 3 and 2,
         // while the effect stays 0. The 4 is kept as stored, and 2.5, the second real, lands in
         // textMeasures[1].
         return {{45834, f.bytes()
                             .u32(9)
                             .u32(0)
                             .u16(0)
                             .u16(0)
                             .u16(0)
                             .u16(4)
                             .u16(1)
                             .real(1.5)
                             .real(2.5)
                             .bytes()}};
       },
       [](const VKPageItemRec &r) {
         EXPECT_EQ(r.secondTextLink.read().textPathCount, 9);
         EXPECT_EQ(r.secondTextLink.read().textValues[2], 0);
         EXPECT_EQ(r.secondTextLink.read().textValues[1], 3);
         EXPECT_EQ(r.secondTextLink.read().textValues[0], 2);
         EXPECT_EQ(r.secondTextLink.read().textValues[4], 4);
         EXPECT_DOUBLE_EQ(r.rare.read().textMeasures[1], 2.5);
       }},
      // Layout constraints in one byte; a 12-byte label packet is no label.
      {8, 0,
       [](const SpreadsFixture &f) -> IDPackets {
         // One byte holds both constraints: 0x21 has 2 in its upper half, the horizontal one, and
         // 1 in its lower half, the vertical one.
         return {{139816, {0x21}}, {25092, f.bytes().u32(0).u32(0).u32(1).bytes()}};
       },
       [](const VKPageItemRec &r) {
         EXPECT_EQ(r.HorizontalLayoutConstraints, 2);
         EXPECT_EQ(r.VerticalLayoutConstraints, 1);
         EXPECT_FALSE(r.native.read().fifthList);
       }},
      // Master overrides n 3, m 2, k 5: two overrides with the first two
      // master ids; a count past the packet stops at its end.
      {8, 0,
       [](const SpreadsFixture &f) -> IDPackets {
         // The first packet reads as n = 3, m = 2, the ids 11 and 12, k = 5, then 21, 22 and 23.
         // The smaller count wins, so the pairs are 11 with 21 and 12 with 22, and 23 is left
         // over. The second packet announces 1000 entries but has just the words 1 and 2 after the
         // count, enough for one entry.
         return {
             {5124, f.bytes().u32(3).u32(2).u32(11).u32(12).u32(5).u32(21).u32(22).u32(23).bytes()},
             {5157, f.bytes().u32(1000).u32(1).u32(2).bytes()}};
       },
       [](const VKPageItemRec &r) {
         ASSERT_TRUE(r.OverrideList);
         ASSERT_EQ(r.OverrideList->count(), 2);
         auto *first = static_cast<VKMasterOverride *>(r.OverrideList->objectAtIndex(0));
         auto *second = static_cast<VKMasterOverride *>(r.OverrideList->objectAtIndex(1));
         EXPECT_EQ(first->record.overridingItemID, 11);
         EXPECT_EQ(first->record.masterItemID, 21);
         EXPECT_EQ(second->record.masterItemID, 22);
         ASSERT_TRUE(r.native.read().thirdList);
         EXPECT_EQ(r.native.read().thirdList->count(), 1);
       }},
  };
  // Each case needs a container of its own because the version belongs to the writer. All of them
  // are read as object 40 of the page class 1295, including the packets that are not about pages.
  for (const Case &test : cases) {
    SpreadsFixture f(test.major, test.minor);
    f.object(40, test.packets(f), 1295);
    auto opened = f.open();
    auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
    ASSERT_TRUE(item);
    SCOPED_TRACE(test.major);
    test.check(item->record);
  }
}

// Items classified by their paths alone (no children).
struct PathCase {
  const char *name;
  std::vector<VKPathPoint> points;
  // Whether the path carries the open flag. It is set apart from the points, so a path may be
  // closed without repeating its first point, or open with the four corners of a rectangle.
  bool open;
  int32_t itemKind;
  int32_t shapeCode;
  // The expected state of kVKPageItemPolygonOrOval. It is compared for lines as well as frames,
  // and an open straight line is expected to have it set.
  bool irregular;
};

// Both direction points sit on the anchor and kind keeps its default, so the segments on either
// side are straight.
VKPathPoint corner(double x, double y) {
  VKPathPoint point;
  point.anchor = point.leftDirection = point.rightDirection = VKPoint{x, y};
  return point;
}

// Kind 1 is what ShapesOfPaths looks for when it decides whether the path gets the direction
// handles flag. The handles are absolute positions, not offsets from the anchor.
VKPathPoint curve(double x, double y, double lx, double ly, double rx, double ry) {
  VKPathPoint point;
  point.kind = 1;
  point.anchor = VKPoint{x, y};
  point.leftDirection = VKPoint{lx, ly};
  point.rightDirection = VKPoint{rx, ry};
  return point;
}

// Builds a shape of one path, and the caller has to adopt it. The list must not be empty, since
// points[0] starts off the bounds. The open and curves flags are taken as given and not checked
// against the points, so callers must keep them in step.
VKShape *shapeOf(const std::vector<VKPathPoint> &points, bool open, bool curves) {
  auto *shape = new VKShape();
  shape->record.paths = VKRef<VKArray>::adopt(new VKArray());
  auto path = VKRef<VKPath>::adopt(new VKPath());
  // Points are stored as raw bytes, so the length is the number of points times the size of
  // VKPathPoint, not the number of points.
  path->record.points = VKRef<VKData>::adopt(
      new VKData(points.data(), static_cast<int64_t>(points.size() * sizeof(VKPathPoint))));
  if (open) path->record.flags |= kVKPathOpen;
  if (curves) path->record.flags |= kVKPathHasDirectionHandles;
  // All four edges start from the first anchor, not from 0, which would wrongly pull the origin
  // into the bounds of a path lying away from it. Direction points are left out, so a curve that
  // bulges past its anchors does not widen the bounds.
  double left = points[0].anchor.x, right = left, top = points[0].anchor.y, bottom = top;
  for (const VKPathPoint &point : points) {
    left = std::min(left, point.anchor.x);
    right = std::max(right, point.anchor.x);
    top = std::min(top, point.anchor.y);
    bottom = std::max(bottom, point.anchor.y);
  }
  shape->record.bounds = VKRect{top, left, bottom, right};
  shape->record.paths->addObject(path.get());
  shape->record.pathCount = 1;
  return shape;
}

TEST(InDesignClassify, ShapesOfPaths) {
  // Named corners of a 100 by 50 rectangle at the origin. The rectangle cases use them in
  // different orders to show that neither the starting corner nor the direction matters.
  const VKPathPoint a = corner(0, 0), b = corner(0, 50), c = corner(100, 50), d = corner(100, 0);
  // Coordinates are matched after rounding away from zero. 100.1 and 100.3 both become 101, so
  // they share an edge and the path is a regular rectangle. 100 stays 100 while 100.3 becomes 101,
  // so that pair no longer lines up and the path is marked irregular. Irregular frames still get
  // the rectangle shape code unless they are recognised as an oval.
  const PathCase cases[] = {
      {"corners", {a, b, c, d}, false, kVKPageItemFrame, kVKPageItemShapeRectangle, false},
      {"corners from another start",
       {c, d, a, b},
       false,
       kVKPageItemFrame,
       kVKPageItemShapeRectangle,
       false},
      {"corners the other way",
       {a, d, c, b},
       false,
       kVKPageItemFrame,
       kVKPageItemShapeRectangle,
       false},
      {"closing point", {a, b, c, d, a}, false, kVKPageItemFrame, kVKPageItemShapeRectangle, false},
      {"rounded away from zero",
       {corner(0, 0), corner(100.1, 0), corner(100.3, 50), corner(0, 50)},
       false,
       kVKPageItemFrame,
       kVKPageItemShapeRectangle,
       false},
      {"whole against rounded",
       {corner(0, 0), corner(100, 0), corner(100.3, 50), corner(0, 50)},
       false,
       kVKPageItemFrame,
       kVKPageItemShapeRectangle,
       true},
      {"open four points", {a, b, c, d}, true, kVKPageItemFrame, kVKPageItemShapeRectangle, true},
      {"closed three points", {a, b, c}, false, kVKPageItemFrame, kVKPageItemShapeRectangle, true},
      {"six points",
       {a, b, c, d, corner(50, -10), corner(20, -5)},
       false,
       kVKPageItemFrame,
       kVKPageItemShapeRectangle,
       true},
      {"straight closed line", {a, c}, false, kVKPageItemGraphicLine, kVKPageItemShapeLine, false},
      {"straight open line", {a, c}, true, kVKPageItemGraphicLine, kVKPageItemShapeLine, true},
      {"curved line", {curve(0, 0, 0, 0, 10, 10), c}, true, kVKPageItemGraphicLine, 2, true},
      {"ellipse",
       {curve(50, 0, 22, 0, 78, 0), curve(100, 25, 100, 11, 100, 39), curve(50, 50, 78, 50, 22, 50),
        curve(0, 25, 0, 39, 0, 11)},
       false,
       kVKPageItemFrame,
       kVKPageItemShapeOval,
       true},
  };
  // No objects are needed. The document is opened to supply the data record that new items refer
  // to and the reader that classifies them.
  SpreadsFixture f;
  auto opened = f.open();
  for (const PathCase &test : cases) {
    SCOPED_TRACE(test.name);
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    VKPageItemRec &record = item->record;
    // The defaults go in first and the values of the case on top of them. This stands in for
    // reading the item, of which classification is one step.
    VKInitPageItemRecord(opened->dataRec, &record);
    record.classCode = kFrameClass;
    bool curves = false;
    // The handles flag must agree with the points, so it is worked out from them: one point of
    // kind 1 is enough.
    for (const VKPathPoint &point : test.points) curves = curves || point.kind == 1;
    record.pathShape = VKRef<VKShape>::adopt(shapeOf(test.points, test.open, curves));
    opened->pageItems().classifyPageItem(item.get());
    EXPECT_EQ(record.itemKind, test.itemKind);
    EXPECT_EQ(record.shapeCode, test.shapeCode);
    // The flag word is reduced to true or false before the comparison, since the masked value
    // itself is the flag's bit and not 1.
    EXPECT_EQ((record.itemFlags & kVKPageItemPolygonOrOval) != 0, test.irregular);
  }
}

// The first child's class: a text frame keeps its kind on a straight
// two-point path; a picture class makes a picture box; a text path without
// children is a path item.
TEST(InDesignClassify, FirstChildClasses) {
  // The classifier is given just the id of the first child, so these objects have to exist in the
  // document for their class to be found. Their single packet is filler.
  SpreadsFixture f;
  f.object(41, {{1, {0, 0, 0, 0}}}, 611);
  f.object(42, {{1, {0, 0, 0, 0}}}, 9499);
  f.object(43, {{1, {0, 0, 0, 0}}}, 26169);
  f.object(44, {{1, {0, 0, 0, 0}}}, 26119);
  auto opened = f.open();
  // A child of 0 means no children. Class 9499 (child 42) is the counterexample: it has a child,
  // yet the frame stays plain, with content type 0 and no picture box.
  struct Case {
    int32_t child;
    int32_t textPath;
    bool line;
    int32_t itemKind;
    int32_t contentType;
    bool picture;
  } cases[] = {
      {41, 0, true, kVKPageItemTextFrame, 2, false}, {42, 0, false, kVKPageItemFrame, 0, false},
      {43, 0, false, kVKPageItemFrame, 0, true},     {44, 0, false, kVKPageItemFrame, 0, true},
      {0, 5, false, kVKPageItemPolygon, 0, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.child);
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    VKPageItemRec &record = item->record;
    VKInitPageItemRecord(opened->dataRec, &record);
    record.classCode = kFrameClass;
    // Count and first child are filled in by hand because no children packet is read here. They
    // have to agree, so the count is 0 whenever the id is.
    record.native->nativeValues[kItemChildCount] = test.child != 0 ? 1 : 0;
    record.native->nativeValues[kItemFirstChild] = test.child;
    record.secondTextLink->textPathCount = test.textPath;
    // A two-point path would turn an item without children into a graphic line. With a text child
    // the kind stays text frame, and the path shows in the shape code alone.
    if (test.line)
      record.pathShape = VKRef<VKShape>::adopt(shapeOf({corner(0, 0), corner(10, 0)}, true, false));
    opened->pageItems().classifyPageItem(item.get());
    EXPECT_EQ(record.itemKind, test.itemKind);
    EXPECT_EQ(record.ContentType, test.contentType);
    EXPECT_EQ((record.itemFlags & kVKPageItemPictureContainer) != 0, test.picture);
    // The picture flag and the picture box have to go together: a frame with one but not the other
    // fails here.
    EXPECT_EQ(static_cast<bool>(record.graphicContent), test.picture);
    if (test.textPath > 0) EXPECT_NE(record.itemFlags & kVKPageItemTextOnPath, 0u);
    if (test.line) EXPECT_EQ(record.shapeCode, kVKPageItemShapeLine);
  }
}

// The graphic of a frame: one frame (40) whose first child (41, an image)
// holds the packets of each case.
TEST(InDesignPlacedGraphics, GraphicPackets) {
  struct Case {
    const char *name;
    uint32_t major;
    IDPackets (*packets)(const SpreadsFixture &);
    void (*check)(const VKPicBoxRec &);
  };
  const Case cases[] = {
      {"PDF options", 7,
       [](const SpreadsFixture &f) -> IDPackets {
         // The stored order is not the order in the record: 3 goes to values[3], the 1 to
         // layerValues[3], and the final 2 to layerValues[2].
         return {{9499, f.bytes().u32(3).u16(0).u16(1).u32(2).bytes()}};
       },
       [](const VKPicBoxRec &p) {
         EXPECT_EQ(p.values[3], 3);
         EXPECT_EQ(p.layerValues[2], 2);
         EXPECT_EQ(p.layerValues[3], 1);
       }},
      {"PDF page alone", 7,
       [](const SpreadsFixture &f) -> IDPackets {
         // Packet 9477 counts pages from 0, so a stored 2 becomes 3. Packet 9499 in the case
         // before already stores the 3 that is expected.
         return {{9477, f.bytes().u32(2).bytes()}};
       },
       [](const VKPicBoxRec &p) { EXPECT_EQ(p.values[3], 3); }},
      {"26148 out of range", 8,
       [](const SpreadsFixture &f) -> IDPackets {
         // Nineteen zero words put the 5 into the twentieth. It lies outside the accepted range,
         // and the field falls back to 0 instead of keeping it.
         IDBytes packet = f.bytes();
         for (int at = 0; at < 19; ++at) packet.u32(0);
         return {{26148, packet.u32(5).bytes()}};
       },
       [](const VKPicBoxRec &p) { EXPECT_EQ(p.layerValues[4], 0); }},
      {"image information", 8,
       [](const SpreadsFixture &f) -> IDPackets {
         // The packet starts with the number of records, which must match the four add() calls
         // below.
         IDBytes info = f.bytes();
         info.u32(4);
         // A record is its kind, a zero word, a length and payload, then a second length and
         // block, and a closing zero word. Either part may be empty, but its length is still
         // written.
         auto add = [&](uint16_t kind, const std::vector<uint8_t> &payload,
                        const std::vector<uint8_t> &block) {
           info.u16(kind).u16(0).u32(static_cast<uint32_t>(payload.size())).raw(payload);
           info.u32(static_cast<uint32_t>(block.size())).raw(block).u32(0);
         };
         // Image resources, big-endian in a little-endian document: 1018
         // holds 0x0102, 2999 the path name "Clip".
         const std::vector<uint8_t> resources = {
             '8', 'B', 'I',  'M',  0x03, 0xFA, 0, 0, 0, 0, 0, 2,   1,   2,   '8', 'B',
             'I', 'M', 0x0B, 0xB7, 0,    0,    0, 0, 0, 5, 4, 'C', 'l', 'i', 'p', 0};
         // Each resource is '8BIM', a two-byte id, an empty name of two bytes, a four-byte size
         // and the data. 0x03FA is 1018 with two bytes of data; 0x0BB7 is 2999 with five, a length
         // byte of 4 and "Clip". The last zero pads the odd size to an even one.
         add(30, resources, {});
         // Longer than the fixed text field on purpose: of 80 characters, 63 are expected to
         // remain, followed by the terminator that std::string stops at below.
         add(34, std::vector<uint8_t>(80, 'n'), {});
         // The width of 72 is one inch in points, so the 300 pixels of the next record give 300 *
         // 72 / 72 = 300 for the horizontal resolution.
         add(33, f.bounds(0, 0, 72, 50), {});
         add(37, {}, f.bytes().u16(300).u16(200).u16(8).u16(3).u16(0).u16(0).u16(0).bytes());
         return {{26131, info.bytes()}};
       },
       [](const VKPicBoxRec &p) {
         EXPECT_EQ(p.native->moreValues[0], 0x0102);
         ASSERT_TRUE(p.fitting.read().name);
         EXPECT_STREQ(p.fitting.read().name->cString(), "Clip");
         EXPECT_EQ(std::string(p.fixedText->text), std::string(63, 'n'));
         EXPECT_EQ(p.imageInfo.pixelWidth, 300);
         EXPECT_EQ(p.imageInfo.pixelHeight, 200);
         EXPECT_DOUBLE_EQ(p.imageInfo.horizontalResolution, 300);
         EXPECT_EQ(p.imageInfo.colorMode, 3);
       }},
      {"clipping settings", 8,
       [](const SpreadsFixture &f) -> IDPackets {
         // Photoshop path, tolerance 1.5, inset 2, threshold 40, path index
         // 1, no alpha channel (-1); invert path and use high resolution.
         return {{11290,
                  f.bytes().u32(3).real(1.5).real(2).u8(40).u16(1).u16(0xFFFF).u32(0x3).bytes()}};
       },
       [](const VKPicBoxRec &p) {
         const VKPicBoxFittingRecord &clip = p.fitting.read();
         EXPECT_EQ(clip.values[1], 1);
         EXPECT_EQ(clip.values[0], 3);
         EXPECT_DOUBLE_EQ(clip.factors[0], 1.5);
         EXPECT_DOUBLE_EQ(clip.factors[1], 2);
         EXPECT_EQ(clip.code, 40);
         EXPECT_EQ(clip.ids[0], 1);
         // The stored 0xFFFF has to be read as signed. Taken as unsigned it would be 65535, a
         // seemingly real channel index, and not the -1 that stands for none.
         EXPECT_EQ(clip.ids[1], -1);
         // Flag bits are translated, not copied: of the stored 0x3, bit 0 stays 0x1 and bit 1
         // becomes 0x8.
         EXPECT_EQ(clip.flags, 0x1u | 0x8u);  // InvertPath, UseHighResolutionImage
         // The image's own kind does not overwrite the clipping type.
         EXPECT_EQ(p.native.read().moreValues[1], 0);
       }},
      {"unlinked flash video", 8,
       [](const SpreadsFixture &f) -> IDPackets {
         return {{5901, f.bytes().u32(50).bytes()}};
       },
       [](const VKPicBoxRec &p) {
         EXPECT_EQ(p.imageType, 0x464C5600u);  // 'FLV\0'
         EXPECT_EQ(p.flags & kPictureMedia, 0u);
         EXPECT_NE(p.lastFlags & kPictureNoFileLink, 0u);
       }},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    SpreadsFixture f(test.major);
    f.object(40, {{347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()}, {1, {0, 0, 0, 0}}});
    IDPackets packets = test.packets(f);
    // Every case gets the same bounds, placed ahead of its own packets, so the rectangle check
    // after reading holds for all of them.
    packets.insert(packets.begin(), {5683, f.bounds(0, 0, 100, 100)});
    f.object(41, packets, 5890);
    // Used by the flash video case, whose packet 5901 names it. Its own packet 281 points to
    // object 51, which this test does not add, so the video has no file behind it.
    f.object(50, {{5897, f.bytes().u32(95766).bytes()}, {281, f.bytes().u32(51).bytes()}}, 5899);
    auto opened = f.open();
    auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->record.graphicContent);
    const VKPicBoxRec &picture = item->record.graphicContent->record;
    EXPECT_EQ(picture.Self, 41);
    EXPECT_DOUBLE_EQ(picture.rectangle.right, 100);
    test.check(picture);
  }
}

// A metadata packet whose entry sizes run past it is dropped; a whole one
// is copied in native order.
TEST(InDesignPlacedGraphics, MetadataCopy) {
  for (const bool little : {true, false}) {
    IDBytes good(little);
    // After the four-byte count, each entry is an id, a size, a type byte and the value, 4 + 4 + 1
    // + 4 = 13 bytes. The first value therefore lies at 4 + 9 = 13 and the second at 13 + 13 = 26.
    good.u32(2).u32(100).u32(4).u8(3).u32(303).u32(101).u32(4).u8(3).u32(360);
    auto data =
        VKRef<VKData>::adopt(new VKData(good.bytes().data(), static_cast<int64_t>(good.size())));
    // The copier cannot tell the order from the bytes, so it is set on the data. 0x4D4D, the
    // characters "MM", is the big-endian mark.
    data->setByteOrder(little ? kVKByteOrderLittleEndian : uint16_t{0x4D4D});
    auto copy = VKRef<VKData>::adopt(vkReader::IDGraphicReader::copyImageMetadata(data.get()));
    ASSERT_TRUE(copy);
    int32_t values[2];
    // The type byte leaves the values at odd or unaligned offsets, so they are copied out instead
    // of being read through an int32_t pointer.
    std::memcpy(&values[0], copy->bytes() + 13, 4);
    std::memcpy(&values[1], copy->bytes() + 13 + 13, 4);
    EXPECT_EQ(values[0], 303);
    EXPECT_EQ(values[1], 360);

    IDBytes bad(little);
    // The entry claims 1000 bytes where five follow. The result is expected to be null, not a copy
    // shortened to the bytes that exist.
    bad.u32(1).u32(100).u32(1000).u8(0).u32(1);
    data = VKRef<VKData>::adopt(new VKData(bad.bytes().data(), static_cast<int64_t>(bad.size())));
    data->setByteOrder(little ? kVKByteOrderLittleEndian : uint16_t{0x4D4D});
    EXPECT_FALSE(VKRef<VKData>::adopt(vkReader::IDGraphicReader::copyImageMetadata(data.get())));
  }
}

// Raw previews: the header, then samples; the TIFF's image bytes are its
// last width x height x samples bytes.
std::vector<uint8_t> epsImage(const char *marker, uint32_t width, uint32_t height, uint32_t bits,
                              uint32_t mode, const std::vector<uint8_t> &samples) {
  // The header is written little-endian whatever the container's order, and the marker goes in as
  // plain characters without a length. Samples may be fewer than the sizes call for, which the
  // tests use to check the filling.
  IDBytes out(true);
  out.text(marker).u32(0).u32(width).u32(height).u32(bits).u32(mode).raw(samples);
  return out.bytes();
}

// Reads from the end so that the tests need not know how long the TIFF header and its tables are.
// The count must not exceed the length of the data.
std::vector<uint8_t> tiffPixels(const VKData *tiff, size_t count) {
  const uint8_t *end = tiff->bytes() + tiff->length();
  return std::vector<uint8_t>(end - count, end);
}

TEST(InDesignPreviews, EPSImageConversion) {
  // RGB 10 x 2 with 50 sample bytes: 16 whole pixels, then white.
  std::vector<uint8_t> samples(50);
  // Each sample holds its own index, so a byte that is moved, swapped or left out shows up in the
  // comparison.
  for (size_t index = 0; index < samples.size(); ++index)
    samples[index] = static_cast<uint8_t>(index);
  SpreadsFixture f;
  f.object(60, {}, 5890);
  // Objects 70 and 71 differ in the case of their marker, and both spellings must be accepted.
  f.writer.addObjectInPages(70, 297, epsImage("EPSIMAGE", 10, 2, 8, 3, samples), {});
  // Ten 1-bit pixels need two bytes per row. Row one uses 0x80 and 0x40, row two has 0xFF, and its
  // second byte is missing.
  f.writer.addObjectInPages(71, 297, epsImage("EPSImage", 10, 2, 1, 1, {0x80, 0x40, 0xFF}), {});
  // 70000 * 70000 is 4.9 billion, more than 32 bits can hold, so a limit tested on a wrapped
  // product could miss it. No samples are supplied, so the refusal has to come from the header.
  f.writer.addObjectInPages(72, 297, epsImage("EPSImage", 70000, 70000, 8, 3, {}), {});
  f.writer.addObjectInPages(73, 297, epsImage("EPSImage", 4, 1, 16, 3, {}), {});
  auto opened = f.open();
  auto rgb = VKRef<VKData>::adopt(opened.manager()->readEmbeddedImage(70));
  ASSERT_TRUE(rgb);
  ASSERT_EQ(rgb->bytes()[0], 'M');
  // 10 x 2 pixels of three samples make 60 bytes. Whole pixels take 48 of the 50 supplied. The two
  // bytes left over are a broken pixel and are dropped, so the last 12 bytes are white.
  const std::vector<uint8_t> pixels = tiffPixels(rgb.get(), 60);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 48),
            std::vector<uint8_t>(samples.begin(), samples.begin() + 48));
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 48, pixels.end()), std::vector<uint8_t>(12, 255));

  // 1-bit rows start on a new byte; bytes past the data are white.
  auto bitmap = VKRef<VKData>::adopt(opened.manager()->readEmbeddedImage(71));
  ASSERT_TRUE(bitmap);
  // The bits are expanded to one byte per pixel, 10 x 2 = 20. 0x80 gives 255 and seven zeros, and
  // the top two bits of 0x40 give 0 and 255. The other six bits of that byte are padding and must
  // not run on into the second row.
  const std::vector<uint8_t> rows = tiffPixels(bitmap.get(), 20);
  const std::vector<uint8_t> expected = {
      255, 0,   0,   0,   0,   0,   0,   0,   0,   255,  // 0x80, then 0x40's top bits
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(rows, expected);

  // Sizes past the pixel limit and 16-bit samples are refused.
  EXPECT_FALSE(VKRef<VKData>::adopt(opened.manager()->readEmbeddedImage(72)));
  EXPECT_FALSE(VKRef<VKData>::adopt(opened.manager()->readEmbeddedImage(73)));
  // Id 0, meaning no object, gives null just like a refused image.
  EXPECT_FALSE(VKRef<VKData>::adopt(opened.manager()->readEmbeddedImage(0)));
}

// The previews of placed graphics: a graphic without a link whose embedded
// image object is an EPSImage preview is written, as TIFF, into the
// "Lo-Res Previews" folder of the destination; a graphic without any image
// writes nothing; a missing destination is refused.
TEST(InDesignPreviews, ExtractLowResPreviews) {
  // The process id keeps test runs that overlap out of each other's folder. Clearing it first
  // removes what an earlier process with the same id may have left, which would upset the count of
  // written files.
  const std::filesystem::path destination =
      std::filesystem::temp_directory_path() /
      ("ardix-indesign-previews-" + std::to_string(::getpid()));
  std::filesystem::remove_all(destination);
  std::filesystem::create_directories(destination);
  SpreadsFixture f;
  // Packet 35875 names the embedded image 70. No frame or spread refers to either graphic, so the
  // extraction has to find them by itself.
  f.object(60, {{35875, f.bytes().u32(70).bytes()}}, 5890);
  f.object(61, {}, 26113);
  f.writer.addObjectInPages(70, 297, epsImage("EPSImage", 2, 1, 8, 1, {10, 20}), {});
  auto opened = f.open();
  auto folder = VKRef<VKFilePath>::adopt(new VKFilePath(destination.string(), true, false));
  EXPECT_EQ(opened->extractLowResPreviews(folder.get()), 0);
  std::vector<std::filesystem::path> written;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(destination))
    if (entry.is_regular_file()) written.push_back(entry.path());
  // One file for two graphics shows that 61 wrote nothing. The assertion has to stop the test
  // here, since written[0] is read next.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].parent_path().filename(), "Lo-Res Previews");
  std::ifstream file(written[0], std::ios::binary);
  // Either TIFF byte order mark is accepted, so this test does not tie the writer to one order.
  char magic[2] = {};
  file.read(magic, 2);
  EXPECT_TRUE((magic[0] == 'M' && magic[1] == 'M') || (magic[0] == 'I' && magic[1] == 'I'));

  auto missing =
      VKRef<VKFilePath>::adopt(new VKFilePath((destination / "none").string(), true, false));
  // A folder that does not exist gives the same -7 as a null path; it is not created on the way.
  EXPECT_EQ(opened->extractLowResPreviews(missing.get()), -7);
  EXPECT_EQ(opened->extractLowResPreviews(nullptr), -7);
  std::filesystem::remove_all(destination);
}

// EPS text in either byte order: the stored copy is big-endian, 8-bit runs
// as they are, 16-bit characters swapped.
std::vector<uint8_t> epsTextPacket(bool little) {
  // Called with false it also gives the expected result, as both versions hold the same values in
  // different orders. The upper bits of a run word tell its width and the lower ones its length:
  // 0x4005 is five 8-bit characters and 0x8002 two 16-bit ones, which add up to the count of 7.
  IDBytes out(little);
  out.u32(0x01020304);
  // First text: word, byte, count 7: an 8-bit run of 5, a 16-bit run of 2.
  out.u16(0x0A0B).u8(0x0C).u16(7).u16(0x4005).text("Hello").u16(0x8002).u16(0x0416).u16(0x0417);
  // Nine different reals lie between the two texts. A reader that loses its place in the first
  // text would swap the wrong bytes from here on.
  for (int value = 0; value < 9; ++value) out.real(value + 0.5);
  // Second text: one 16-bit character.
  out.u16(0x0D0E).u8(0x0F).u16(1).u16(0x8001).u16(0x20AC);
  out.u32(0x05060708);
  return out.bytes();
}

TEST(InDesignEPSText, StoredBigEndian) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    IDContainerWriter writer(little, 8, 0);
    const std::vector<uint8_t> packet = epsTextPacket(little);
    IDBytes bounds(little);
    // Stored as left 10, top 20, right 110, bottom 220. The record starts with the top, so
    // values[0] is 20 and values[3] is 110.
    bounds.real(10).real(20).real(110).real(220);
    writer.addObjectInPages(40, kFrameClass,
                            objectData(writer, {{26129, packet}, {26130, bounds.bytes()}}), {});
    addRootObjects(writer, {}, {});
    auto opened = openInDesign(writer.build());
    auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->record.rare->epsText);
    const VKEPSTextRec &text = item->record.rare->epsText->record;
    ASSERT_TRUE(text.data);
    // The whole copy is compared, length included, so bytes lost or added at the end fail as well.
    EXPECT_EQ(std::vector<uint8_t>(text.data->bytes(), text.data->bytes() + text.data->length()),
              epsTextPacket(false));
    EXPECT_EQ(text.values[0], 20);   // top
    EXPECT_EQ(text.values[3], 110);  // right
    EXPECT_EQ(item->record.itemKind, kVKPageItemFrame);
    EXPECT_EQ(item->record.ContentType, 1);
  }
  // A count that runs past the copy stops at its end.
  std::vector<uint8_t> damaged = epsTextPacket(true);
  // The first text's count lies after four, two and one bytes, at offsets 7 and 8. In
  // little-endian order these bytes make 0x7FFF, or 32767 characters, in a packet then cut to 30
  // bytes. The copy keeps that length.
  damaged[7] = 0xFF;
  damaged[8] = 0x7F;
  damaged.resize(30);
  IDContainerWriter writer(true, 8, 0);
  writer.addObjectInPages(40, kFrameClass, objectData(writer, {{26129, damaged}}), {});
  addRootObjects(writer, {}, {});
  auto opened = openInDesign(writer.build());
  auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->record.rare->epsText);
  EXPECT_EQ(item->record.rare->epsText->record.data->length(), 30);
}

// Buttons and multi-state objects: behaviours, states, appearance nodes.
TEST(InDesignInteractive, BehavioursAndStates) {
  SpreadsFixture f;
  // List of one event with two behaviour objects: Go To URL and Go To Page
  // (stored 3), and a show/hide behaviour without fields.
  f.object(
      70, {{87586, f.bytes().u32(1).u32(2).string8("go").u16(1).string8("https://x.test").bytes()}},
      87585);
  // The stored page 3 is counted from 0 and becomes 4. The 2 after it is the zoom and is taken as
  // it is.
  f.object(71,
           {{87774, f.bytes().u32(0).u32(0).string8("page").u16(1).u32(9).u32(3).u32(2).bytes()}},
           87773);
  // The field count is 0, so the 77 after it does not belong to a field. Both targetItem and
  // fieldId are expected to stay 0 instead of picking it up.
  f.object(72, {{87604, f.bytes().u32(0).u32(0).string8("show").u16(1).u32(0).u32(77).bytes()}},
           87603);
  IDBytes behaviours = f.bytes();
  // Two lists: event 5 with the two behaviours 70 and 71, then event 6 with the one behaviour 72.
  behaviours.u32(2).u32(5).u32(2).u32(70).u32(71).u32(6).u32(1).u32(72);
  IDBytes states = f.bytes();
  // The leading 81 is the active state's id, then come a count of two and the states, each an id,
  // a short and a word. activeStateIndex therefore holds 81, the id and not a position in the
  // table.
  states.u32(81).u32(2).u32(81).u16(1).u32(0).u32(82).u16(0).u32(1);
  f.object(40,
           {{87553, behaviours.bytes()},
            {83233, states.bytes()},
            {83238, f.bytes().u32(0).u32(0).u32(3).u32(0).u32(0).bytes()}},
           83211);
  auto opened = f.open();
  auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(item);
  // The member is held as a general object, so the cast is checked. It gives null both for no
  // value and for a value of another type, and the assertion covers the two.
  auto *lists = dynamic_cast<VKArray *>(item->record.extras->lastMembers[0].get());
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->count(), 2);
  auto *first = static_cast<IDBehaviorList *>(lists->objectAtIndex(0));
  EXPECT_EQ(first->eventCode, 5);
  ASSERT_EQ(first->behaviors->count(), 2);
  auto *url = static_cast<IDBehavior *>(first->behaviors->objectAtIndex(0));
  auto *page = static_cast<IDBehavior *>(first->behaviors->objectAtIndex(1));
  EXPECT_STREQ(url->url->cString(), "https://x.test");
  EXPECT_EQ(page->pageNumber, 4);
  EXPECT_EQ(page->zoom, 2);
  auto *show = static_cast<IDBehavior *>(
      static_cast<IDBehaviorList *>(lists->objectAtIndex(1))->behaviors->objectAtIndex(0));
  EXPECT_EQ(show->targetItem, 0);
  EXPECT_EQ(show->fieldId, 0);
  // Two states in the state table, the active state's id beside it; a
  // 20-byte appearance packet holds no nodes.
  const VKData *table = item->record.rare.read().stateEntries.get();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->count(), 2);
  EXPECT_EQ(item->record.rare.read().activeStateIndex, 81);
  const auto *entries = reinterpret_cast<const VKObjectStateEntry *>(table->bytes());
  EXPECT_EQ(entries[0].stateIndex, 81);
  EXPECT_EQ(entries[0].enabled, 1);
  EXPECT_EQ(entries[1].stateIndex, 82);
  EXPECT_EQ(entries[1].applied, 0);
  EXPECT_EQ(entries[1].stateID, 1);
  // The appearance packet announces three nodes but is too short to hold them. The list is then
  // left null, not empty.
  EXPECT_FALSE(item->record.objectStates);
}

// Media with 25 navigation points announced reads none; a QR object with
// plain text and a hyperlink is a hyperlink code that keeps both texts; a
// graphic whose poster is itself is read once.
TEST(InDesignInteractive, MediaAndQRCodes) {
  SpreadsFixture f;
  IDBytes media = f.bytes();
  media.u32(2).u32(81932).u16(1).u32(82175).u16(1);
  media.u32(1);                       // kind word
  media.u32(0).u32(0).u32(0).u32(0);  // four values
  media.u32(0).u32(0).u32(1).u32(81920).string8("clip");
  // Twenty-five points are announced and one is supplied. The name before them is kept while the
  // attachment stays unset.
  media.u32(0).u32(0).u32(25).string8("p").u32(1);
  // Media content of a movie (81927) in mode 3, with every optional part.
  IDBytes content = f.bytes();
  content.u32(1).u32(5).u16(1);
  content.u32(3).u32(0).u32(0).u32(81927).u32(25).u32(0).u32(0).u32(0);
  // The last of these four words becomes values2[3]. The 6 and the 0.5 after them are the optional
  // part that the record keeps as value2 and double2.
  content.u32(0).u32(0).u32(0).u32(1).u32(6).real(0.5);
  content.u32(1).u32(7).real(1).real(2).real(3).real(4);  // stored left, top, right, bottom
  content.u32(2).u32(8).string8("movie.mp4").u32(9).string8("second");
  // Packet 281 leads to the QR object 90, while the children packet names the graphic itself.
  f.object(41,
           {{5683, f.bounds(0, 0, 10, 10)},
            {81924, media.bytes()},
            {81954, content.bytes()},
            {281, f.bytes().u32(90).bytes()},
            {347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()}},
           5890);
  // Having both texts makes this a hyperlink code: the type expected below is 26194, the tag of
  // the link packet, and the plain text is kept beside it.
  f.object(90,
           {{26195, f.bytes().string8("plain").bytes()},
            {26194, f.bytes().string8("https://q.test").bytes()}},
           26190);
  f.object(40, {{347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()}});
  auto opened = f.open();
  auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->record.graphicContent);
  const VKPicBoxRec &picture = item->record.graphicContent->record;
  ASSERT_TRUE(picture.media);
  EXPECT_EQ(picture.media->record.ShowController, 1);
  EXPECT_STREQ(picture.media->record.Name->cString(), "clip");
  EXPECT_FALSE(picture.media->record.attachment);
  ASSERT_TRUE(picture.mediaContent);
  const VKMediaContentRec &movie = picture.mediaContent->record;
  EXPECT_EQ(movie.contentKind, 81927);
  EXPECT_EQ(movie.values[0], 3);
  EXPECT_EQ(movie.kindValue, 25.0);
  EXPECT_EQ(movie.values2[3], 1);
  EXPECT_EQ(movie.value2, 6);
  EXPECT_EQ(movie.double2, 0.5);
  EXPECT_EQ(movie.flag, 1);
  EXPECT_EQ(movie.flagValue, 7);
  // The four reals change places on reading: 1, 2, 3, 4 as left, top, right, bottom become 2, 1,
  // 4, 3 as top, left, bottom, right.
  EXPECT_EQ(std::vector<double>(movie.bounds, movie.bounds + 4), (std::vector<double>{2, 1, 4, 3}));
  EXPECT_EQ(movie.textKind, 2);
  EXPECT_EQ(movie.textValues[0], 8);
  EXPECT_EQ(movie.textValues[1], 9);
  EXPECT_STREQ(static_cast<const VKString *>(movie.members[0].get())->cString(), "movie.mp4");
  EXPECT_STREQ(static_cast<const VKString *>(movie.members[1].get())->cString(), "second");
  ASSERT_TRUE(picture.qrCode);
  EXPECT_EQ(picture.qrCode->record.type, 26194);
  EXPECT_STREQ(picture.qrCode->record.UrlLink->cString(), "https://q.test");
  EXPECT_STREQ(picture.qrCode->record.PlainText->cString(), "plain");
  // Graphic 41 lists itself: as the frame's nested item, as that item's
  // graphic and as the poster of the frame's graphic, one error each.
  EXPECT_EQ(errorsOf(opened.document.get()).size(), 3u);
}

// A generated image: its link names the asset in capitals and has no local
// file.
TEST(InDesignPlacedGraphics, GeneratedImageLink) {
  // The link is followed by ids: frame 40 has child 41, whose packet 36028 names link 80 in its
  // third word, whose packet 35995 names resource 81 in its third word. The objects may be added
  // in any order because they are joined by id.
  SpreadsFixture f;
  const std::string uri = "GENAI://ASSETS/TEXT2IMAGE?ID=42abc";
  IDBytes resource = f.bytes();
  // The address is preceded by a byte and its length. The last of the four words after it is the
  // embedded object's id, 0 here for none.
  resource.u8(0).u32(static_cast<uint32_t>(uri.size())).text(uri).u32(0).u32(0).u32(0).u32(0);
  resource.string8("").u32(0).u32(0).u32(0).u32(0).string8("JPEG");
  f.object(81, {{35986, resource.bytes()}, {148751, f.bytes().u16(1).bytes()}}, 35905);
  IDBytes linkObject = f.bytes();
  linkObject.u32(0).u32(0).u32(81);
  for (int at = 0; at < 5; ++at) linkObject.u32(0);
  linkObject.string8("").u32(0).u32(0).u32(0).u32(0);
  f.object(80, {{35995, linkObject.bytes()}}, 35906);
  f.object(41, {{5683, f.bounds(0, 0, 10, 10)}, {36028, f.bytes().u32(0).u32(0).u32(80).bytes()}},
           5890);
  f.object(40, {{347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()}});
  auto opened = f.open();
  auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->record.graphicContent);
  const VKPicBoxRec &picture = item->record.graphicContent->record;
  ASSERT_TRUE(picture.link);
  EXPECT_NE(picture.lastFlags & kPictureNoFileLink, 0u);
  ASSERT_TRUE(picture.file.names[3]);
  EXPECT_STREQ(picture.file.names[3]->cString(), "GenAIImage_42abc");
  // The name takes the whole id "42abc", while the number takes just its leading digits, 42.
  EXPECT_EQ(picture.file.value, 42);
}

// A link whose resource names the embedded file's object gives the picture
// that object, not the graphic's own packet, and the file's size.
TEST(InDesignPlacedGraphics, EmbeddedObjectAndSizeComeFromTheLink) {
  SpreadsFixture f;
  const std::string uri = "file:/Images/embedded.tif";
  IDBytes resource = f.bytes();
  // The fourth word after the address, 77, is the embedded object, and the fourth word after the
  // stamp, 4096, is the file's size.
  resource.u8(0).u32(static_cast<uint32_t>(uri.size())).text(uri).u32(0).u32(0).u32(0).u32(77);
  resource.string8("stamp").u32(0).u32(0).u32(0).u32(4096).string8("TIFF");
  f.object(81, {{35986, resource.bytes()}}, 35905);
  IDBytes linkObject = f.bytes();
  linkObject.u32(0).u32(0).u32(81);
  for (int at = 0; at < 5; ++at) linkObject.u32(0);
  linkObject.string8("").u32(0).u32(0).u32(0).u32(0);
  f.object(80, {{35995, linkObject.bytes()}}, 35906);
  // Packet 35875 names 99 as a competing image object. The 77 from the link must win, so reading
  // the link has to override what the graphic itself says.
  f.object(41,
           {{5683, f.bounds(0, 0, 10, 10)},
            {36028, f.bytes().u32(0).u32(0).u32(80).bytes()},
            {35875, f.bytes().u32(99).bytes()}},
           5890);
  f.object(40, {{347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()}});
  auto opened = f.open();
  auto item = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->record.graphicContent);
  const VKPicBoxRec &picture = item->record.graphicContent->record;
  ASSERT_TRUE(picture.link);
  EXPECT_EQ(picture.link->record.embeddedObjectID, 77);
  EXPECT_EQ(picture.link->record.StoredState, 3);
  EXPECT_EQ(picture.native.read().values[1], 77);  // the embedded image object
  EXPECT_NE(picture.lastFlags & kPictureEmbeddedObject, 0u);
  // One image is counted although neither 77 nor 99 exists as an object here: the count follows
  // the reference, not the image's data.
  EXPECT_EQ(opened->graphics().embeddedImageCount(), 1);
  EXPECT_EQ(picture.fileSize, 4096);
}

// A frame holding a frame: the outer has nested items, the inner is one.
// A guide item keeps its guide record under the guide class; an
// appearance node holds its items one level deep.
TEST(InDesignPageItems, NestedItemsGuidesAndAppearanceNodes) {
  SpreadsFixture f;
  f.object(40, {{347, f.bytes().u32(0).u32(0).u32(1).u32(41).bytes()}});
  f.object(41, {{340, f.bounds(0, 0, 10, 10)}});
  IDBytes guide = f.bytes();
  // Location comes first and colour, type and zone come last. The numbers in between differ, so
  // the checks on the stored words and value can tell which one was taken.
  guide.real(72).u32(11).u16(0).real(5).u32(12).u16(1).real(0.25).u32(7).u32(1).real(2.5);
  f.object(50, {{13064, guide.bytes()}}, 13057);
  // One node with one item, group 61. That group has a member of its own, so the depth can be
  // checked on two levels.
  f.object(60, {{83238, f.bytes().u32(0).u32(0).u32(1).u32(0).u32(1).u32(61).bytes()}}, 83211);
  f.object(61, {{347, f.bytes().u32(0).u32(0).u32(1).u32(62).bytes()}}, 1025);
  f.object(62, {{340, f.bounds(1, 2, 3, 4)}});
  auto opened = f.open();

  auto frame = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
  ASSERT_TRUE(frame);
  EXPECT_NE(frame->record.itemFlags & kItemHasNestedItems, 0u);
  // A frame's nested frame is kept in childItems, whereas a group keeps its members in
  // groupMembers.
  VKPageItem *inner = itemAt(frame->record.childItems.get(), 0);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner->record.itemFlags & kItemIsNestedItem, 0u);

  auto guideItem = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 50));
  ASSERT_TRUE(guideItem);
  EXPECT_EQ(guideItem->record.classCode, kVKPageItemClassGuide);
  ASSERT_TRUE(guideItem->record.rare->buffer);
  // The guide lives as raw bytes in the item's buffer. Viewing it as a VKGuideRec is valid because
  // the class code was found to be that of a guide just before.
  const auto *record =
      reinterpret_cast<const VKGuideRec *>(guideItem->record.rare->buffer->bytes());
  EXPECT_DOUBLE_EQ(record->Location, 72);
  EXPECT_EQ(record->Orientation, 1);
  EXPECT_EQ(record->FitToPage, 1);
  EXPECT_EQ(record->GuideColor, 7);
  EXPECT_EQ(record->GuideType, 1);
  EXPECT_DOUBLE_EQ(record->GuideZone, 2.5);
  // The packet does not contain this id; the reader fills it in from the object.
  EXPECT_EQ(record->Self, 50);
  // The values the record stores beside them are kept as stored.
  EXPECT_EQ(record->storedWords[0], 11);
  EXPECT_EQ(record->storedWords[1], 12);
  EXPECT_DOUBLE_EQ(record->storedValue, 0.25);

  auto states = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 60));
  ASSERT_TRUE(states);
  ASSERT_TRUE(states->record.objectStates);
  ASSERT_EQ(states->record.objectStates->count(), 1);
  auto *node =
      static_cast<VKAppearanceHierarchyNodeData *>(states->record.objectStates->objectAtIndex(0));
  auto *items = dynamic_cast<VKArray *>(node->record.member.get());
  ASSERT_NE(items, nullptr);
  VKPageItem *group = itemAt(items, 0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->record.Self, 61);
  // Items of a node start at depth 1 and each group adds one, so the member of group 61 is at 2.
  EXPECT_EQ(group->record.groupDepth, 1);
  VKPageItem *member = itemAt(group->record.groupMembers.get(), 0);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->record.groupDepth, 2);
}

// Every packet the page-item, graphic and spread readers take, filled with
// scrambled bytes of many lengths in either byte order: the readers keep to
// the data (the sanitizers watch) and always return.
TEST(InDesignPageItems, ScrambledPackets) {
  const int32_t itemTags[] = {337,   340,    347,    1037,   1048,   1306,   1320,  1379,  1484,
                              1501,  1535,   2667,   5124,   5135,   5156,   5157,  5165,  5667,
                              5675,  11275,  11280,  11309,  11311,  11314,  11371, 13064, 14083,
                              14115, 14141,  25092,  26129,  26130,  28163,  35904, 36028, 41991,
                              42060, 45834,  48916,  52482,  52484,  67469,  83233, 83238, 83239,
                              87553, 112918, 123398, 123435, 132447, 132461, 139816};
  const int32_t graphicTags[] = {5683,  337,   5165,  5156,   11314, 139816, 11275,
                                 5896,  26130, 26131, 112918, 28163, 14083,  14141,
                                 11290, 281,   31752, 461,    26148, 9499,   6010,
                                 5901,  81924, 81954, 36028,  35875, 9505,   75306};
  // Counts the runs, out of 2 byte orders x 7 lengths = 14, in which the graphic was really read.
  int withGraphic = 0;
  // A fixed seed and a small generator give the same bytes on every run and platform, so a failure
  // can be repeated. Unsigned arithmetic wraps by definition. Adding a tag or a length changes all
  // the bytes that come after it.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (const bool little : {true, false}) {
    // The odd lengths end in the middle of a word, the short ones before the first count is
    // complete, and the longer ones leave room for wild counts and ids.
    for (const uint32_t length : {1u, 3u, 7u, 13u, 24u, 41u, 80u}) {
      SCOPED_TRACE(length);
      IDContainerWriter writer(little, 8, 0);
      IDPackets item;
      for (const int32_t tag : itemTags) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t &byte : bytes) byte = next();
        item.push_back({static_cast<uint32_t>(tag), bytes});
      }
      // The children packet names the graphic so that its packets are read.
      item.push_back({347, IDBytes(little).u32(0).u32(0).u32(1).u32(41).bytes()});
      IDPackets graphic;
      for (const int32_t tag : graphicTags) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t &byte : bytes) byte = next();
        graphic.push_back({static_cast<uint32_t>(tag), bytes});
      }
      writer.addObjectInPages(40, kFrameClass, objectData(writer, item), {});
      writer.addObjectInPages(41, 5890, objectData(writer, graphic), {});
      IDPackets spread;
      // The spread's packets include 1283, so its layer ids are scrambled as well and item 40
      // cannot be expected to turn up through it. That is why the item is read directly below.
      for (const int32_t tag :
           {337, 424, 440, 1283, 1381, 1390, 5122, 14207, 67635, 83328, 132364, 132460, 132461}) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t &byte : bytes) byte = next();
        spread.push_back({static_cast<uint32_t>(tag), bytes});
      }
      writer.addObjectInPages(20, 1281, objectData(writer, spread), {});
      // The list is written in the order under test; in the wrong order, both the count and the id
      // would be misread and spread 20 not reached.
      addRootObjects(writer, {{1281, IDBytes(little).u32(1).u32(20).bytes()}}, {});
      auto opened = openInDesign(writer.build());
      auto read = VKRef<VKPageItem>::adopt(opened->pageItems().readPageItem(1281, 40));
      ASSERT_TRUE(read);
      // Most items stay frames and read their graphic (a scrambled path may
      // make one a line).
      if (read->record.graphicContent) ++withGraphic;
      // Damaged packets must not turn into a failed read: the result stays 0 for each length and
      // order.
      EXPECT_EQ(opened->read(), 0);
    }
  }
  // Keeps the test from passing without having tested the graphic packets. At least ten of the 14
  // runs have to reach them, which leaves four for frames that a scrambled path has turned into
  // something else.
  EXPECT_GE(withGraphic, 10);
}

}  // namespace
