// The shared spread builder, page-item conversion, layer placement, guides
// and picture helpers on spreads and items made in the test.

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::RecordProject;
using vkReader::kQuarkItemGroup;
using vkReader::kQuarkItemGroupMember;
using vkReader::kQuarkItemNoFill;
using vkReader::QuarkItemState;
using vkReader::QuarkPageItem;

constexpr double kWidth = 612;
constexpr double kHeight = 792;

// A page list in the version-4 layout (host order) of pages side by side.
VKRef<VKData> pageList(int16_t pages, int32_t gutter = 0, int32_t margin = 0x8000) {
  const int64_t size = 8 + 104 * pages;
  auto list = VKRef<VKData>::adopt(new VKData(size, 1, 0, 1, true));
  uint8_t *bytes = list.get()->bytes();
  std::memcpy(bytes, &pages, 2);
  for (int16_t page = 0; page < pages; ++page) {
    uint8_t *entry = bytes + 8 + 104 * page;
    const int32_t values[4] = {0, static_cast<int32_t>(kWidth * 65536 * page),
                               static_cast<int32_t>(kHeight * 65536),
                               static_cast<int32_t>(kWidth * 65536 * (page + 1))};
    std::memcpy(entry, values, sizeof values);
    for (int side = 0; side < 4; ++side) std::memcpy(entry + 40 + 4 * side, &margin, 4);
    const int16_t columns = 1;
    std::memcpy(entry + 56, &columns, 2);
    std::memcpy(entry + 60, &gutter, 4);
  }
  return list;
}

struct Fixture {
  RecordProject project{{}};
  vkReader::QuarkDocument *document = project.document.get();
  VKDocumentDataRec *data = document->dataRec;

  Fixture() {
    data->documentPreference.PageWidth = kWidth;
    data->documentPreference.PageHeight = kHeight;
    data->masterSpreads = new VKBinaryDict();
    data->spreads = new VKBinaryDict();
  }
  VKSpread *spread(int16_t pages = 1, int32_t gutter = 0, int32_t margin = 0x8000) {
    auto list = pageList(pages, gutter, margin);
    EXPECT_EQ(document->buildSpread(0, list.get()), 0);
    return static_cast<VKSpread *>(data->spreads->objectAtIndex(data->spreads->count() - 1));
  }
  // A box in Quark spread coordinates; the block item list holds it.
  QuarkPageItem *item(int32_t kind, VKRect bounds, int32_t shape = 5) {
    auto made = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(data));
    VKInitPageItemRecord(data, &made.get()->record);
    made.get()->record.itemKind = kind;
    made.get()->record.shapeCode = shape;
    made.get()->record.geometricBounds = bounds;
    made.get()->quark.itemIndex = static_cast<int32_t>(block()->count());
    block()->addObject(made.get());
    return made.get();
  }
  VKArray *block() {
    if (!document->blockItems) document->blockItems = VKRef<VKArray>::adopt(new VKArray());
    return document->blockItems.get();
  }
};

VKPageItem *pageAt(VKSpread *spread, int64_t index) {
  return static_cast<VKPageItem *>(
      spread->record.pageLayer.get()->record.items.get()->objectAtIndex(index));
}

TEST(QuarkPageItemsTest, DefaultLayerAndPages) {
  Fixture f;
  VKSpread *spread = f.spread(2, 0xC0625, 0x128000);
  ASSERT_NE(f.data->layers, nullptr);
  ASSERT_EQ(f.data->layers->count(), 1);
  auto *layer = static_cast<VKDocLayer *>(f.data->layers->objectAtIndex(0));
  EXPECT_STREQ(layer->record.Name.get()->cString(), "Default");
  EXPECT_EQ(f.data->ActiveLayer, layer->record.Self);
  EXPECT_NE(layer->record.flags & kVKDocLayerVisible, 0u);
  EXPECT_NE(layer->record.flags & kVKDocLayerPrintable, 0u);
  EXPECT_EQ(layer->record.flags & kVKDocLayerLocked, 0u);
  // The stored gutter 0xC0625 means 12 points; margins are stored half a
  // point above their value.
  EXPECT_EQ(spread->record.nativeGeometry.values[0], 12);
  EXPECT_EQ(pageAt(spread, 0)->record.setup.read().margins.top, 18);
  // Single-sided pages stand at -W and 0.
  EXPECT_EQ(pageAt(spread, 0)->record.setup.read().pageTransform.tx, -kWidth);
  EXPECT_EQ(pageAt(spread, 1)->record.setup.read().pageTransform.tx, 0);
  EXPECT_EQ(pageAt(spread, 1)->record.pageNumber, 2);
}

// Only a page with a master spread applied carries the use-master-grid
// flag: master pages and pages whose master number names no master do not.
TEST(QuarkPageItemsTest, OnlyPagesWithAMasterUseTheMasterGrid) {
  Fixture f;
  f.project.manager->documentSettings.passFlags |= vkReader::kQuarkPassReadingMasters;
  auto masterList = pageList(2);
  ASSERT_EQ(f.document->buildSpread(2, masterList.get()), 0);
  f.project.manager->documentSettings.passFlags &=
      static_cast<uint16_t>(~vkReader::kQuarkPassReadingMasters);
  ASSERT_EQ(f.data->masterSpreads->count(), 1);
  auto *master = static_cast<VKSpread *>(f.data->masterSpreads->objectAtIndex(0));
  for (int64_t page = 0; page < 2; ++page)
    EXPECT_EQ(pageAt(master, page)->record.itemFlags & kVKPageItemUseMasterGrid, 0u);

  // Master numbers 3 (the first master spread), 0 (none) and 4 (missing).
  auto list = pageList(3);
  const uint16_t masterNumbers[3] = {3, 0, 4};
  for (int page = 0; page < 3; ++page)
    std::memcpy(list.get()->bytes() + 8 + 104 * page + 24, &masterNumbers[page], 2);
  ASSERT_EQ(f.document->buildSpread(0, list.get()), 0);
  auto *spread = static_cast<VKSpread *>(f.data->spreads->objectAtIndex(0));
  const VKPageItemRec &withMaster = pageAt(spread, 0)->record;
  EXPECT_EQ(withMaster.AppliedMaster, master->record.Self);
  EXPECT_NE(withMaster.itemFlags & kVKPageItemUseMasterGrid, 0u);
  for (int64_t page = 1; page < 3; ++page) {
    EXPECT_EQ(pageAt(spread, page)->record.AppliedMaster, 0);
    EXPECT_EQ(pageAt(spread, page)->record.itemFlags & kVKPageItemUseMasterGrid, 0u);
  }
}

// The default layer's name is the word of the interface language, decoded
// from the shared table's Mac OS Roman text.
TEST(QuarkPageItemsTest, DefaultLayerNamedInTheInterfaceLanguage) {
  const int32_t language = VKLanguageType();
  VKSetLanguageType(kVKLanguageFrench);
  Fixture f;
  f.spread();
  VKSetLanguageType(language);
  ASSERT_NE(f.data->layers, nullptr);
  auto *layer = static_cast<VKDocLayer *>(f.data->layers->objectAtIndex(0));
  EXPECT_STREQ(layer->record.Name.get()->cString(), "Par d\u00e9faut");
}

TEST(QuarkPageItemsTest, ConversionCases) {
  Fixture f;
  VKSpread *spread = f.spread();
  // Nothing to place: zero width or height.
  EXPECT_EQ(f.document->itemConverter.convertPageItem(spread, f.item(12, VKRect{10, 10, 10, 10})),
            -1);
  EXPECT_EQ(f.document->itemConverter.convertPageItem(nullptr, f.item(12, VKRect{10, 10, 20, 20})),
            -1);

  QuarkPageItem *box = f.item(12, VKRect{10, 10, 110, 60});
  ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, box), 0);
  EXPECT_EQ(box->record.classCode, 25089);
  EXPECT_EQ(box->record.strokeExtras->StrokeAlignment, 1);
  // Spread coordinates: the page stands at -W / 2, -H / 2.
  EXPECT_EQ(box->record.PathBoundingBox.left, 10 - kWidth / 2);
  EXPECT_EQ(box->record.PathBoundingBox.top, 10 - kHeight / 2);

  QuarkPageItem *group = f.item(kVKPageItemGroup, VKRect{0, 0, 50, 50});
  group->quark.runaroundType = 1;
  ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, group), 0);
  EXPECT_EQ(group->record.classCode, 1025);
  EXPECT_NE(group->quark.flags & vkReader::kQuarkItemGroup, 0u);
  EXPECT_EQ(group->quark.runaroundType, 0);

  // Arrowheads and dashes of lines.
  struct LineCase {
    int32_t arrows;
    int32_t left, right;
    int32_t strokeType, style;
    std::vector<double> dashes;
  };
  const LineCase lines[] = {{5, 6, 6, 23082, 3, {2, 4, 12, 4}},
                            {7, 0, 0, 23082, 2, {6, 2}},
                            {1, 0, 6, 23096, 0, {6, 4}},
                            {2, 6, 0, 23081, 0, {}}};
  for (const LineCase &c : lines) {
    QuarkPageItem *line = f.item(0, VKRect{100, 100, 100, 300}, 1);
    line->record.EndCap = c.arrows;
    line->record.StrokeWeight = 2;
    line->record.StrokeType = c.strokeType;
    line->quark.frameStyleCode = c.style;
    ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, line), 0);
    EXPECT_EQ(line->record.strokeExtras->LeftLineEnd, c.left);
    EXPECT_EQ(line->record.strokeExtras->RightLineEnd, c.right);
    EXPECT_EQ(line->record.EndCap, 0);
    EXPECT_EQ(line->record.strokeExtras->StrokeAlignment, 0);
    std::vector<double> got;
    if (line->record.dashes) {
      const auto *values =
          reinterpret_cast<const double *>(line->record.dashes->record.lengths.get()->bytes());
      got.assign(values, values + line->record.dashes->record.count);
    }
    EXPECT_EQ(got, c.dashes);
  }
}

TEST(QuarkPageItemsTest, FillAndFrameTransparencyReachTheAttributes) {
  Fixture f;
  QuarkPageItem *box = f.item(12, VKRect{10, 10, 110, 60});
  box->record.StrokeWeight = 1;
  box->quark.fillOpacity = 50;
  box->quark.fillBlendMode = 2;
  box->quark.strokeOpacity = 30;
  ASSERT_EQ(f.document->itemConverter.convertPageItem(f.spread(), box), 0);
  VKTransparencySettings settings{};
  VKReadTransparencyAttributes(box->record.attributes.get(), &settings, 0);
  EXPECT_EQ(settings.groups[kVKTransparencyFill].blending.opacity, 50);
  EXPECT_EQ(settings.groups[kVKTransparencyFill].blending.blendMode, 2);
  EXPECT_EQ(settings.groups[kVKTransparencyStroke].blending.opacity, 30);
  EXPECT_EQ(settings.groups[kVKTransparencyStroke].blending.blendMode, 0);

  // Opaque fills and frames in the normal mode take no entries.
  QuarkPageItem *plain = f.item(12, VKRect{10, 10, 110, 60});
  ASSERT_EQ(f.document->itemConverter.convertPageItem(f.spread(), plain), 0);
  for (const int32_t id : {67800, 67801, 67729, 67730}) {
    double value = 0;
    EXPECT_EQ(VKGetAttribute(plain->record.attributes.get(), id, &value), nullptr) << id;
  }
}

TEST(QuarkPageItemsTest, LibraryItemsMoveOntoThePage) {
  Fixture f;
  f.project.manager->headerFields.kind = kVKQuarkKindLB;
  VKSpread *spread = f.spread();
  QuarkPageItem *item = f.item(12, VKRect{10, 1300, 60, 1400});
  ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, item), 0);
  EXPECT_EQ(item->record.PathBoundingBox.left, 1300 - 1224 - kWidth / 2);
}

// Gives a picture box an empty picture record and a picture in data block 5.
void givePicture(Fixture &f, QuarkPageItem *box) {
  box->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKInitPicBoxRecord(f.data, &box->record.graphicContent->record);
  box->quark.hasPicture = true;
  box->quark.dataBlock = 5;
}

TEST(QuarkPageItemsTest, PictureDescriptions) {
  struct Case {
    uint32_t tag;
    int32_t depth;
    int32_t resolution;
    const char *space;
    int32_t bits;
    int32_t pixels;
  };
  const Case cases[] = {{0x51475259, 1, 0, "#Links_BlackandWhite", 1, 144},
                        {0x51475259, 8, 300, "#Links_Grayscale", 8, 600},
                        {0x51524742, 8, 0, "#Links_RGB", 8, 144},
                        {0, 8, 0, "#Links_CMYK", 8, 144}};
  for (const Case &c : cases) {
    Fixture f;
    VKSpread *spread = f.spread();
    QuarkPageItem *box = f.item(12, VKRect{0, 0, 100, 144});
    givePicture(f, box);
    box->quark.picture.colorSpaceTag = c.tag;
    box->quark.picture.bitDepth = c.depth;
    box->quark.picture.fileResolution = c.resolution;
    box->quark.picture.bounds = VKRect{0, 0, 100, 144};
    ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, box), 0);
    const VKPicBoxRec &picture = box->record.graphicContent->record;
    EXPECT_STREQ(picture.Space.get()->cString(), c.space);
    EXPECT_EQ(picture.imageInfo.bitsPerChannel, c.bits);
    EXPECT_EQ(picture.imageInfo.pixelWidth, c.pixels);
    EXPECT_EQ(picture.imageInfo.verticalResolution, c.resolution != 0 ? c.resolution : 72);
  }

  // Black-and-white and greyscale pictures take the box's picture colour and
  // shade; colour pictures and a picture coloured None take none.
  struct ColourCase {
    uint32_t tag;
    int32_t colour;
    bool coloured;
  };
  const ColourCase colourCases[] = {
      {0x51475259, 7, true}, {0x51524742, 7, false}, {0x51475259, -1, false}};
  for (const ColourCase &c : colourCases) {
    Fixture f;
    QuarkPageItem *box = f.item(12, VKRect{0, 0, 100, 144});
    givePicture(f, box);
    box->quark.picture.colorSpaceTag = c.tag;
    box->quark.picture.bitDepth = 8;
    box->quark.picture.colour = c.colour;
    box->quark.picture.shade = 40;
    box->quark.picture.overprint = 1;
    box->quark.picture.bounds = VKRect{0, 0, 100, 144};
    ASSERT_EQ(f.document->itemConverter.convertPageItem(f.spread(), box), 0);
    const VKBinaryDict *attributes = box->record.graphicContent->record.attributes.get();
    double colour = 0;
    double tint = 0;
    double overprint = 0;
    EXPECT_EQ(VKGetAttribute(attributes, kFillColorID, &colour) != nullptr, c.coloured);
    EXPECT_EQ(VKGetAttribute(attributes, kFillTintID, &tint) != nullptr, c.coloured);
    EXPECT_EQ(VKGetAttribute(attributes, kOverprintFillID, &overprint) != nullptr, c.coloured);
    if (c.coloured) {
      EXPECT_EQ(colour, 7);
      EXPECT_EQ(tint, 40);
      EXPECT_EQ(overprint, 1);
    }
  }

  // A pixel size no int32 holds, from damaged bounds, is left unknown while
  // the other side keeps its size.
  Fixture f;
  QuarkPageItem *box = f.item(12, VKRect{0, 0, 100, 144});
  givePicture(f, box);
  box->quark.picture.bitDepth = 8;
  box->quark.picture.fileResolution = 300;
  box->quark.picture.bounds = VKRect{0, 0, 72, 1e12};
  ASSERT_EQ(f.document->itemConverter.convertPageItem(f.spread(), box), 0);
  EXPECT_EQ(box->record.graphicContent->record.imageInfo.pixelWidth, 0);
  EXPECT_EQ(box->record.graphicContent->record.imageInfo.pixelHeight, 300);
}

TEST(QuarkPageItemsTest, PlacementAndGroups) {
  Fixture f;
  VKSpread *spread = f.spread();
  // A, B, C on one layer end up as C, B, A; a group of block items 2, 5, 3
  // lists them 5, 3, 2.
  std::vector<QuarkPageItem *> items;
  for (int index = 0; index < 6; ++index) {
    items.push_back(f.item(12, VKRect{10.0 * index, 10, 10.0 * index + 5, 20}));
    ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, items.back()), 0);
  }
  QuarkPageItem *group = f.item(kVKPageItemGroup, VKRect{});
  group->quark.hasMembers = true;
  for (int key : {2, 5, 3}) group->quark.members.push_back({key, nullptr});
  f.project.manager->documentSettings.passFlags |= vkReader::kQuarkPassHasGroups;
  ASSERT_EQ(f.document->placement.placeItemsOnLayers(spread), 0);
  auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers.get()->objectAtIndex(0));
  const VKArray *placed = layer->record.items.get();
  ASSERT_EQ(placed->count(), 4);  // 0, 1, 4 and the group, last read first
  std::vector<int32_t> order;
  for (int64_t index = 0; index < placed->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(placed->objectAtIndex(index));
    order.push_back(item == group ? -1 : vkReader::VKQuarkItemState(item)->itemIndex);
  }
  // The group took the block position of its first listed member (5).
  EXPECT_EQ(order, (std::vector<int32_t>{-1, 4, 1, 0}));
  std::vector<int32_t> members;
  for (int64_t index = 0; index < group->record.childItems.get()->count(); ++index)
    members.push_back(
        vkReader::VKQuarkItemState(
            static_cast<VKPageItem *>(group->record.childItems.get()->objectAtIndex(index)))
            ->itemIndex);
  EXPECT_EQ(members, (std::vector<int32_t>{5, 3, 2}));
  EXPECT_EQ(f.document->blockItems.get()->count(), 0);
}

TEST(QuarkPageItemsTest, MembersAndLayers) {
  Fixture f;
  VKSpread *spread = f.spread();
  // Two document layers with Quark numbers 2 and 3 on the spread.
  for (int number : {2, 3}) {
    auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
    layer.get()->record.Self = 9000 + number;
    layer.get()->record.nativeValues[0] = number;
    f.data->layers->setObjectForKey(layer.get(), layer.get()->record.Self, 0, 0);
    VKAddSpreadLayer(f.document, spread, layer.get()->record.Self);
  }
  QuarkPageItem *text = f.item(3, VKRect{0, 0, 10, 10});
  text->quark.layerIndex = 2;
  QuarkPageItem *picture = f.item(4, VKRect{0, 0, 10, 10});
  picture->quark.layerIndex = 3;
  QuarkPageItem *stray = f.item(12, VKRect{0, 0, 10, 10});
  stray->quark.layerIndex = 77;
  QuarkPageItem *group = f.item(kVKPageItemGroup, VKRect{});
  group->quark.hasMembers = true;
  group->quark.members = {{0, nullptr}, {1, nullptr}};
  f.project.manager->documentSettings.passFlags |= vkReader::kQuarkPassHasGroups;
  ASSERT_EQ(f.document->placement.placeItemsOnLayers(spread), 0);
  EXPECT_EQ(group->record.ItemLayer, 9003);
  EXPECT_EQ(text->quark.layerIndex, 3);
  // An unknown layer number goes to the active layer.
  EXPECT_EQ(stray->record.ItemLayer, f.data->ActiveLayer);

  // From 2048 members are matched by link id only.
  Fixture g;
  g.project.manager->formatVersion = 2048;
  QuarkPageItem *member = g.item(12, VKRect{0, 0, 10, 10});
  member->quark.linkId = 40;
  QuarkPageItem *byIndex = g.item(kVKPageItemGroup, VKRect{});
  byIndex->quark.hasMembers = true;
  byIndex->quark.members = {{0, nullptr}, {40, nullptr}};
  g.document->placement.linkGroupMembers(byIndex);
  EXPECT_EQ(byIndex->quark.members[0].item, nullptr);
  EXPECT_EQ(byIndex->quark.members[1].item, member);

  // A shaped box holding a picture (box kind 4) gives its group its layer
  // as a picture box does; a shaped box without content is a plain member.
  for (const int32_t boxKind : {4, 0}) {
    Fixture h;
    QuarkPageItem *shaped = h.item(13, VKRect{0, 0, 10, 10});
    shaped->quark.boxKind = boxKind;
    shaped->quark.layerIndex = 3;
    QuarkPageItem *words = h.item(3, VKRect{0, 0, 10, 10});
    words->quark.layerIndex = 2;
    QuarkPageItem *both = h.item(kVKPageItemGroup, VKRect{});
    both->quark.hasMembers = true;
    both->quark.members = {{0, nullptr}, {1, nullptr}};
    h.project.manager->documentSettings.passFlags |= vkReader::kQuarkPassHasGroups;
    ASSERT_EQ(h.document->placement.assembleGroups(), 0);
    EXPECT_EQ(words->quark.layerIndex, boxKind == 4 ? 3 : 2) << boxKind;
  }
}

// A table standing on the page or in a group is placed as the text frame
// that holds it: on the page the frame takes the table's placement and link
// id; in a group the group's placement and link id and the table's group
// flags, in the table's place among the members. The tables wait in the
// frames' anchor boxes.
TEST(QuarkPageItemsTest, TablesArePlacedInTextFrames) {
  Fixture f;
  f.project.manager->formatVersion = 2048;
  VKSpread *spread = f.spread();
  QuarkPageItem *words = f.item(3, VKRect{0, 0, 10, 10});
  words->quark.linkId = 0x30;
  QuarkPageItem *grouped = f.item(100, VKRect{10, 20, 110, 220});
  grouped->record.PathBoundingBox = grouped->record.geometricBounds;
  grouped->quark.linkId = 0x31;
  grouped->quark.flags |= kQuarkItemGroup;
  QuarkPageItem *alone = f.item(100, VKRect{200, 20, 260, 220});
  alone->quark.linkId = 0x32;
  QuarkPageItem *group = f.item(kVKPageItemGroup, VKRect{});
  group->quark.linkId = 0x40;
  group->quark.hasMembers = true;
  group->quark.members = {{0x30, nullptr}, {0x31, nullptr}};
  f.project.manager->documentSettings.passFlags |= vkReader::kQuarkPassHasGroups;
  ASSERT_EQ(f.document->placement.placeItemsOnLayers(spread), 0);

  auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers.get()->objectAtIndex(0));
  const VKArray *placed = layer->record.items.get();
  // The group took the block place of its member table, before the lone
  // table; the block is placed last item first.
  ASSERT_EQ(placed->count(), 2);
  ASSERT_EQ(placed->objectAtIndex(1), group);
  auto *outer = static_cast<VKPageItem *>(placed->objectAtIndex(0));
  EXPECT_EQ(outer->record.itemKind, kVKPageItemTextFrame);
  EXPECT_EQ(outer->record.geometricBounds.bottom, 263);
  EXPECT_EQ(vkReader::VKQuarkItemState(outer)->linkId, 0x32);
  EXPECT_EQ(outer->record.parentList, layer);
  EXPECT_EQ(outer->record.ItemLayer, alone->record.ItemLayer);

  // The members, last in the block first: the table's frame, then the text.
  const VKArray *members = group->record.childItems.get();
  ASSERT_EQ(members->count(), 2);
  auto *frame = static_cast<VKPageItem *>(members->objectAtIndex(0));
  EXPECT_EQ(members->objectAtIndex(1), words);
  ASSERT_NE(frame, grouped);
  EXPECT_EQ(frame->record.itemKind, kVKPageItemTextFrame);
  EXPECT_EQ(frame->record.geometricBounds.bottom, 113);
  EXPECT_EQ(frame->record.geometricBounds.right, 222);
  const QuarkItemState *frameState = vkReader::VKQuarkItemState(frame);
  EXPECT_EQ(frameState->linkId, 0x40);
  EXPECT_NE(frameState->flags & kQuarkItemGroupMember, 0u);
  EXPECT_NE(frameState->flags & kQuarkItemGroup, 0u);
  EXPECT_NE(frameState->flags & kQuarkItemNoFill, 0u);
  EXPECT_EQ(frame->record.parentSpread, spread);
  EXPECT_EQ(frame->record.parentList, layer);
  EXPECT_EQ(frame->record.ItemLayer, group->record.ItemLayer);
  EXPECT_EQ(frame->record.parentItem, group);
  EXPECT_EQ(frame->record.page, group->record.page);
  EXPECT_EQ(words->record.parentList, layer);

  // Both tables wait for the stories that hold their marks.
  ASSERT_TRUE(f.document->anchoredItems);
  std::vector<VKObject *> waiting;
  for (int64_t index = 0; index < f.document->anchoredItems.get()->count(); ++index) {
    auto *box = static_cast<VKAnchorBox *>(f.document->anchoredItems.get()->objectAtIndex(index));
    auto *holder = static_cast<VKArray *>(box->record.item.get());
    waiting.push_back(holder->objectAtIndex(0));
  }
  EXPECT_EQ(waiting, (std::vector<VKObject *>{alone, grouped}));
  EXPECT_EQ(grouped->quark.anchorMark, 0x31);
}

TEST(QuarkPageItemsTest, GroupLoopsEndWithAWarning) {
  Fixture f;
  QuarkPageItem *first = f.item(kVKPageItemGroup, VKRect{});
  QuarkPageItem *second = f.item(kVKPageItemGroup, VKRect{});
  first->quark.hasMembers = second->quark.hasMembers = true;
  first->quark.members = {{1, nullptr}};
  second->quark.members = {{0, nullptr}};
  f.document->placement.linkGroupMembers(first);
  f.document->placement.findGroupTopIndex(first);
  EXPECT_GE(f.project.errorCount(), 1);
}

TEST(QuarkPageItemsTest, GuidesKeepTheirPagePlace) {
  Fixture f;
  VKSpread *spread = f.spread(2);
  auto guide = [&](int32_t pageIndex, int32_t orientation, double location) {
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(f.data));
    VKInitPageItemRecord(f.data, &item.get()->record);
    auto data = VKRef<VKData>::adopt(new VKData(sizeof(VKGuideRec), 1, 0, 1, true));
    auto *rec = reinterpret_cast<VKGuideRec *>(data.get()->bytes());
    *rec = VKGuideRec{};
    rec->Location = location;
    rec->Orientation = orientation;
    rec->PageIndex = pageIndex;
    rec->FitToPage = pageIndex != -1;
    item.get()->record.rare->buffer = data;
    EXPECT_EQ(f.document->placeGuide(spread, item.get()), 0);
    return *rec;
  };
  // Measured on the first page, owned by the spread.
  const VKGuideRec spreadGuide = guide(-1, kVKGuideHorizontal, 100);
  EXPECT_EQ(spreadGuide.ownerID, spread->record.Self);
  EXPECT_EQ(spreadGuide.Location, 100 - kHeight / 2);
  // A vertical guide 50 pt into the right page keeps that distance from its
  // left edge.
  const VKGuideRec right = guide(1, kVKGuideVertical, kWidth + 50);
  EXPECT_EQ(right.ownerID, pageAt(spread, 1)->record.Self);
  EXPECT_EQ(right.Location - pageAt(spread, 1)->record.geometricBounds.left, 50);
  auto *layer = static_cast<VKSpreadLayer *>(spread->record.guideLayers.get()->objectAtIndex(0));
  EXPECT_EQ(layer->record.items.get()->count(), 2);
}

TEST(QuarkPageItemsTest, PreviewsAndPaths) {
  // A 100-byte preview of an "MM" file gets the 512-byte PICT head; one of
  // an "II" file of format 1280 loses its 46 stored bytes.
  for (const auto &[order, version, length] :
       {std::tuple<uint16_t, int32_t, int64_t>{kVKQuarkBigEndian, 816, 612},
        std::tuple<uint16_t, int32_t, int64_t>{kVKQuarkLittleEndian, 1280, 54}}) {
    Fixture f;
    f.project.manager->byteOrder = order;
    f.project.manager->formatVersion = version;
    auto data = VKRef<VKData>::adopt(new VKData(100, 1, 0, 1, true));
    f.document->pictureBoxes.makePreviewPICT(&data);
    EXPECT_EQ(data.get()->length(), length);
  }
  Fixture f;
  vkReader::QuarkPictureState picture;
  picture.path = VKRef<VKString>::adopt(new VKString("C:\\x\\y.tif"));
  f.document->pictureBoxes.completePicturePath(&picture);
  EXPECT_STREQ(picture.path.get()->cString(), "/C/x/y.tif");
  EXPECT_EQ(picture.state & 1, 0u);
}

}  // namespace

namespace {

// A drop-shadow carrier writes its shadow onto the block item it names, its
// opacity relative to that item's fill; a box's hyperlink makes the box the
// source of the hyperlinks made for it.
TEST(QuarkPageItemsTest, DropShadowsAndHyperlinkSources) {
  Fixture f;
  VKSpread *spread = f.spread();
  QuarkPageItem *box = f.item(12, VKRect{10, 10, 110, 60});
  box->quark.linkId = 77;
  box->quark.fillOpacity = 50;
  box->quark.hyperlinkIds[0] = 5;
  VKUniStr1024 name = {};
  VKAddHyperlink(f.data, 2, 5, 2, 5, &name, &name, 0, 0);
  VKAddHyperlink(f.data, 2, 6, 2, 6, &name, &name, 0, 0);
  ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, box), 0);
  const auto *first = static_cast<VKHyperlinkSource *>(f.data->hyperlinkSources->objectAtIndex(0));
  const auto *second = static_cast<VKHyperlinkSource *>(f.data->hyperlinkSources->objectAtIndex(1));
  EXPECT_EQ(first->record.sourcePageItem, box->record.Self);
  EXPECT_EQ(second->record.sourcePageItem, 0);
  // A box whose first hyperlink id is 0 has no hyperlink of its own, and
  // claims no source whose text source value happens to be 0.
  QuarkPageItem *unlinked = f.item(12, VKRect{10, 10, 110, 60});
  unlinked->quark.hyperlinkIds[1] = 6;
  const_cast<VKHyperlinkSource *>(second)->record.textSourceValue = 0;
  ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, unlinked), 0);
  EXPECT_EQ(second->record.sourcePageItem, 0);

  QuarkPageItem *carrier = f.item(12, VKRect{10, 10, 110, 60});
  carrier->quark.flags |= vkReader::kQuarkItemShadowCarrier;
  vkReader::QuarkShadowRecord shadow{};
  shadow.targetLinkId = 77;
  shadow.colourId = 3;
  shadow.distance = 10;
  shadow.angle = 90;
  shadow.size = 2;
  shadow.opacity = 30;
  shadow.modes[1] = 0;  // relative to the fill
  shadow.modes[2] = 1;  // knocked out
  carrier->quark.dropShadow =
      VKRef<VKData>::adopt(new VKData(vkReader::kQuarkShadowEntrySize, 1, 0, 1, true));
  std::memcpy(carrier->quark.dropShadow.get()->bytes(), &shadow, sizeof shadow);
  ASSERT_EQ(f.document->itemConverter.convertPageItem(spread, carrier), 0);
  VKTransparencySettings settings;
  VKResolveItemTransparency(f.data, &box->record, &settings);
  const VKDropShadowSetting &drop = settings.groups[kVKTransparencyObject].dropShadow;
  EXPECT_EQ(drop.mode, 1);
  EXPECT_EQ(drop.blendMode, 1);
  EXPECT_EQ(drop.opacity, 60);  // 30 of a fill at 50 %
  EXPECT_EQ(drop.effectColor, 3);
  EXPECT_NEAR(drop.xOffset, 0, 1e-9);
  EXPECT_NEAR(drop.yOffset, 10, 1e-9);
  EXPECT_EQ(drop.size, 2);
  EXPECT_NE(drop.flags & kVKDropShadowKnockedOut, 0);
  EXPECT_NE(box->quark.flags & vkReader::kQuarkItemShadowOpacityKept, 0u);
}

}  // namespace
