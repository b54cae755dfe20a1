// Picture boxes of format 1024 and later: the settings of the item record,
// the reference record and preview that follow a box below 1792, the
// picture-list entry a newer box names, read from projects made in the test.
// Each item's bytes end in a sentinel, so a test sees that the reader took
// exactly the picture's records and the next item is read from its start.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/VKQuarkPicBoxData.h"

namespace {

using quarktest::Bytes;
using quarktest::kSentinel;
using namespace vkReader;

constexpr int32_t kPreviewBlock = 40;  // past the records' chain

void putType16(QuarkItemRecord *record, int at, int32_t value) {
  QuarkItemRecord::store16(record->type.data() + at, static_cast<int16_t>(value));
}
void putType32(QuarkItemRecord *record, int at, int32_t value) {
  QuarkItemRecord::store32(record->type.data() + at, value);
}

// A project of a version and byte order: the chain holds the item's content
// and the sentinel, and a further chain at kPreviewBlock the preview.
struct PictureProject : quarktest::ItemProject {
  PictureProject(const std::vector<uint8_t> &content, int32_t version, bool big,
                 const std::vector<uint8_t> &preview = {})
      : ItemProject(content, version, big,
                    preview.empty() ? std::vector<std::pair<int32_t, std::vector<uint8_t>>>{}
                                    : std::vector<std::pair<int32_t, std::vector<uint8_t>>>{
                                          {kPreviewBlock, preview}}) {}
  // A picture box of box kind 4 (a rectangle, kind 12) with its record.
  VKRef<QuarkPageItem> pictureBox(QuarkItemRecord *record) {
    auto item = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(document->dataRec));
    VKInitPageItemRecord(document->dataRec, &item.get()->record);
    item->record.itemKind = 12;
    item->record.shapeCode = 5;
    item->record.geometricBounds = VKRect{10, 20, 110, 220};
    item->quark.boxKind = 4;
    item->quark.contentId = kPreviewBlock;
    putType16(record, 8, 0);   // bounds as stored in "II" files: left, top,
    putType16(record, 10, 0);  // right, bottom
    putType16(record, 12, 80);
    putType16(record, 14, 50);
    putType16(record, 18, 3);         // colour
    putType32(record, 20, 0x8000);    // shade 50 %
    putType32(record, 24, 30 << 16);  // angle
    putType32(record, 32, 4 << 16);   // horizontal offset
    putType32(record, 36, 6 << 16);   // vertical offset
    putType32(record, 40, 0x8000);    // horizontal scale 50 %
    putType32(record, 44, 0x10000);   // vertical scale
    putType32(record, 48, 0x10000);   // resolution factors
    putType32(record, 52, 0x10000);
    return item;
  }
};

// The picture-reference record: type, flags, value, bounds, two further
// values and the path (length-prefixed in "MM" files, else a C string).
std::vector<uint8_t> referenceRecord(bool big, const std::string &path) {
  Bytes b{true};                      // its values are big-endian in either byte order
  b.text("TIFF").u16(0x0200).u32(7);  // flag 6 of the reference
  b.u32(0).u32(0).u32(50 << 16).u32(80 << 16);
  b.u16(0).u32(0).u32(0x11223344).u16(9);
  if (big) {
    b.u8(static_cast<uint32_t>(path.size())).text(path);
  } else {
    b.text(path).u8(0);
  }
  return b.v;
}

// A preview: its 14-byte head and the raw record of size bytes (claimed
// bytes more than it holds when cut).
std::vector<uint8_t> previewChain(bool big, int32_t size, bool cut) {
  Bytes b{big};
  b.u32(static_cast<uint32_t>(size)).u16(static_cast<uint32_t>(size)).zeros(8);
  b.u32(static_cast<uint32_t>(cut ? 100000 : size));
  for (int32_t at = 0; at < size; ++at) b.u8(static_cast<uint32_t>(at));
  return b.v;
}

TEST(QuarkPictureContent, ReferencePreviewAndTheNextItem) {
  struct Case {
    bool big;
    bool cut;
    int64_t previewLength;  // 0: the placeholder
  };
  const Case cases[] = {{false, false, 54}, {true, false, 612}, {false, true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.big ? "MM" : "II") + (c.cut ? " cut" : ""));
    Bytes content{c.big};
    const std::string path = c.big ? "Disk:Pictures:photo.tif" : "C:\\Pictures\\photo.tif";
    content.record(referenceRecord(c.big, path));
    content.record({1, 2, 3});  // the extra record
    PictureProject p(content.v, 1280, c.big, previewChain(c.big, 100, c.cut));
    QuarkItemRecord record;
    VKRef<QuarkPageItem> item = p.pictureBox(&record);
    putType16(&record, 4, 1);    // a reference follows
    putType16(&record, 116, 1);  // and an extra record
    if (c.big) {
      putType16(&record, 8, 0);
      putType16(&record, 10, 0);
      putType16(&record, 12, 50);
      putType16(&record, 14, 80);
    }
    ASSERT_EQ(p.document->itemContent.readItemContent(&record, item.get()), 0);
    EXPECT_TRUE(p.atSentinel());

    const QuarkPictureState &picture = item->quark.picture;
    EXPECT_TRUE(item->quark.hasPicture);
    EXPECT_EQ(picture.fileType, static_cast<uint32_t>(quarktest::tag('T', 'I', 'F', 'F')));
    EXPECT_NE(picture.flags & (1u << 13), 0u);
    EXPECT_EQ(picture.referenceValue, 7u);
    EXPECT_EQ(picture.referenceValues[1], 9);
    ASSERT_TRUE(picture.path);
    EXPECT_STREQ(picture.path.get()->cString(),
                 c.big ? "/Volumes/Disk/Pictures/photo.tif" : "/C/Pictures/photo.tif");
    EXPECT_EQ(picture.bounds.bottom, 50);
    EXPECT_EQ(picture.bounds.right, 80);
    EXPECT_EQ(picture.scale[0], 0.5);
    EXPECT_EQ(picture.colour, 3);
    EXPECT_EQ(picture.shade, 50);
    EXPECT_EQ(picture.angle, 30);
    EXPECT_EQ(item->quark.dataBlock, kPreviewBlock);
    EXPECT_NE(item->quark.secondFlags & (1ull << 4), 0u);

    const VKPicBoxRec &box = item->record.graphicContent.get()->record;
    ASSERT_TRUE(box.imageData);
    if (c.previewLength != 0) {
      EXPECT_EQ(box.imageData.get()->length(), c.previewLength);
      EXPECT_NE(picture.state & (1u << 10), 0u);
    } else {
      // A preview that ends early leaves the placeholder.
      EXPECT_NE(box.imageData.get()->length(), 54);
      EXPECT_EQ(picture.state & (1u << 10), 0u);
    }
    // The model's picture links the file; its own opacity and non-printing
    // switch become picture attributes.
    item->quark.picture.opacity = 40;
    item->quark.picture.flags |= 1u << 5;
    ASSERT_EQ(p.document->itemConverter.convertPicture(item.get()), 0);
    ASSERT_TRUE(box.attributes);
    auto *opacity = dynamic_cast<VKAttribute *>(box.attributes.get()->objectForKey(kObjectOpacity));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->attributeValue.value.real, 40);
    EXPECT_NE(box.attributes.get()->objectForKey(28280), nullptr);  // Nonprinting
    EXPECT_EQ(box.attributes.get()->objectForKey(kObjectBlendMode), nullptr);
    ASSERT_TRUE(box.link);
    ASSERT_TRUE(box.file.location);
    EXPECT_STREQ(box.file.location.get()->cString(), picture.path.get()->cString());
    EXPECT_EQ(box.horizontalScale, 0.5);
  }
}

TEST(QuarkPictureContent, BoxesWithoutReferenceOrContent) {
  // No reference announced and no preview block: nothing more is read.
  PictureProject p({}, 1024, false);
  QuarkItemRecord record;
  VKRef<QuarkPageItem> item = p.pictureBox(&record);
  item->quark.contentId = 0;
  ASSERT_EQ(p.document->itemContent.readItemContent(&record, item.get()), 0);
  EXPECT_TRUE(p.atSentinel());
  EXPECT_TRUE(item->quark.hasPicture);
  EXPECT_FALSE(item->quark.picture.path);
  EXPECT_EQ(p.document->pictureContent.readPictureReference(item.get()), -1);

  // A reference record shorter than its 40 bytes leaves the path empty;
  // the record is taken all the same.
  PictureProject shortReference(Bytes{false}.record(std::vector<uint8_t>(20, 0x41)).v, 1024, false);
  QuarkItemRecord announced;
  VKRef<QuarkPageItem> cut = shortReference.pictureBox(&announced);
  cut->quark.contentId = 0;
  putType16(&announced, 4, 1);
  ASSERT_EQ(shortReference.document->itemContent.readItemContent(&announced, cut.get()), 0);
  EXPECT_TRUE(shortReference.atSentinel());
  EXPECT_FALSE(cut->quark.picture.path);

  // A shaped box without content stays without a picture box.
  PictureProject q({}, 1024, false);
  QuarkItemRecord empty;
  VKRef<QuarkPageItem> shape = q.pictureBox(&empty);
  shape->quark.boxKind = 0;
  ASSERT_EQ(q.document->itemContent.readItemContent(&empty, shape.get()), 0);
  EXPECT_TRUE(q.atSentinel());
  EXPECT_FALSE(shape->record.graphicContent);
}

// A "QCOZ" box (item kind 4) gets a picture box the size of the box with
// unscaled, fully opaque settings, also when an earlier entry made the
// picture box with other values; nothing further is read.
TEST(QuarkPictureContent, ContentZoneBoxStartsUnscaled) {
  for (const bool madeBefore : {false, true}) {
    SCOPED_TRACE(madeBefore);
    PictureProject p({}, 2048, false);
    auto item = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(p.document->dataRec));
    VKInitPageItemRecord(p.document->dataRec, &item.get()->record);
    item->record.itemKind = 4;
    item->record.shapeCode = 5;
    if (madeBefore) {
      item->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
      VKPicBoxRec &earlier = item->record.graphicContent.get()->record;
      earlier.horizontalScale = 0.5;
      earlier.verticalScale = 2;
      earlier.opacity = 40;
      earlier.placement->firstCode = 7;
      earlier.placement->moreDoubles[1] = 3;
    }
    QuarkItemRecord record;
    putType32(&record, 0, 0x51434F5A);
    record.setH32(kQTop, 10 << 16);
    record.setH32(kQLeft, 20 << 16);
    record.setH32(kQBottom, 110 << 16);
    record.setH32(kQRight, 220 << 16);
    ASSERT_EQ(p.document->itemContent.readItemContent(&record, item.get()), 0);
    EXPECT_TRUE(p.atSentinel());
    EXPECT_EQ(item->quark.boxKind, 4);
    EXPECT_EQ(item->quark.contentId, -1);
    ASSERT_TRUE(item->record.graphicContent);
    const VKPicBoxRec &box = item->record.graphicContent.get()->record;
    EXPECT_EQ(box.rectangle.bottom, 100);
    EXPECT_EQ(box.rectangle.right, 200);
    EXPECT_EQ(box.horizontalScale, 1);
    EXPECT_EQ(box.verticalScale, 1);
    EXPECT_EQ(box.opacity, 100);
    const VKPicBoxPlacementRecord &placement = box.placement.read();
    EXPECT_EQ(placement.doubles[0], 1);
    EXPECT_EQ(placement.doubles[1], 1);
    EXPECT_EQ(placement.firstCode, 1);
    EXPECT_EQ(placement.firstValue, 100);
    EXPECT_EQ(placement.secondCode, 0);
    EXPECT_EQ(placement.moreDoubles[0], 100);
    EXPECT_EQ(placement.moreDoubles[1], 100);
  }
}

// A picture-list entry of a newer project.
VKRef<VKQuarkPicBoxData> listEntry(int32_t id, const char *type, const std::u16string &path) {
  auto entry = VKRef<VKQuarkPicBoxData>::adopt(new VKQuarkPicBoxData());
  VKQuarkPicBoxRec &rec = entry.get()->record;
  rec.pictureID = id;
  uint8_t *r = rec.pictureRecord;
  QuarkItemRecord::store32(r + 4, 3);  // the preview's slot
  QuarkItemRecord::store32(r + 8, id);
  QuarkItemRecord::store32(r + 12, 0x10000);  // shade 100 %
  QuarkItemRecord::store32(r + 88, 0x20000);  // scales 200 %
  QuarkItemRecord::store32(r + 92, 0x20000);
  QuarkItemRecord::store32(r + 96, 0x10000);  // resolution factors
  QuarkItemRecord::store32(r + 100, 0x10000);
  std::memcpy(rec.imageInfo.imageType, type, 4);
  rec.imageInfo.imageBounds[2] = 40 << 16;
  rec.imageInfo.imageBounds[3] = 30 << 16;
  rec.picturePath.count = static_cast<uint32_t>(path.size());
  std::copy(path.begin(), path.end(), rec.picturePath.units);
  rec.previewBlock = 12;
  return entry;
}

TEST(QuarkPictureContent, PictureListEntries) {
  struct Case {
    int32_t version;
    std::u16string stored;
    std::string path;
  };
  // From 2560 a placed PDF's page query of two numbered parameters is cut.
  const Case cases[] = {{2560, u"/Disk/a.pdf?1=2&3=4", "/Disk/a.pdf"},
                        {2560, u"/Disk/a.pdf?1=2", "/Disk/a.pdf?1=2"},
                        {2304, u"/Disk/a.pdf?1=2&3=4", "/Disk/a.pdf?1=2&3=4"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    Bytes content{false};
    if (c.version < 2560) {
      content.record(Bytes{false}.u32(9).v);  // the picture id
    } else {
      content.u32(9).u8(1);
    }
    PictureProject p(content.v, c.version, false);
    p.manager->firstContentSlot = 2;
    p.manager->pictureDataList = VKRef<VKArray>::adopt(new VKArray());
    VKRef<VKQuarkPicBoxData> other = listEntry(8, "TIFF", u"/Disk/b.tif");
    VKRef<VKQuarkPicBoxData> entry = listEntry(9, "PDF ", c.stored);
    p.manager->pictureDataList.get()->addObject(other.get());
    p.manager->pictureDataList.get()->addObject(entry.get());
    QuarkItemRecord record;
    VKRef<QuarkPageItem> item = p.pictureBox(&record);
    ASSERT_EQ(p.document->itemContent.readItemContent(&record, item.get()), 0);
    EXPECT_TRUE(p.atSentinel());
    const QuarkPictureState &picture = item->quark.picture;
    EXPECT_EQ(picture.pictureId, 9);
    ASSERT_TRUE(picture.path);
    EXPECT_EQ(std::string(picture.path.get()->cString()), c.path);
    EXPECT_EQ(picture.scale[0], 2);
    EXPECT_EQ(picture.bounds.bottom, 40);
    EXPECT_EQ(picture.bounds.right, 30);
    // An unset halftone screen is 45 degrees at 60 lines.
    EXPECT_EQ(picture.values[0], 45);
    EXPECT_EQ(picture.values[1], 60);
    // Block 12 is no image slot: the box keeps its link with a placeholder.
    EXPECT_EQ(item->quark.dataBlock, 1);
    ASSERT_TRUE(item->record.graphicContent.get()->record.imageData);
  }
}

TEST(QuarkPictureContent, PictureBlocks) {
  PictureProject p({}, 1536, false);
  QuarkPictureContent &pictures = p.document->pictureContent;
  EXPECT_EQ(pictures.isPictureBlock(5), 0);  // no list
  p.manager->imageBlockList.emplace();
  p.manager->imageBlockList->push_back({3, 5});
  EXPECT_EQ(pictures.isPictureBlock(5), 1);
  EXPECT_EQ(pictures.isPictureBlock(6), 0);
  EXPECT_EQ(pictures.isPictureBlock(0), 0);

  QuarkItemRecord record;
  VKRef<QuarkPageItem> item = p.pictureBox(&record);
  // Without the object index the stored number stays.
  p.manager->objectSlots.clear();
  item->quark.dataBlock = 4;
  pictures.remapPictureBlock(item.get());
  EXPECT_EQ(item->quark.dataBlock, 4);
  // With it, the object's slot gives its first block; unknown objects none.
  p.manager->objectSlots = {{4, 2}};
  p.manager->blockTable = {0, 0, 17};
  p.manager->maxObjectId = 6;
  pictures.remapPictureBlock(item.get());
  EXPECT_EQ(item->quark.dataBlock, 17);
  item->quark.dataBlock = 5;
  pictures.remapPictureBlock(item.get());
  EXPECT_EQ(item->quark.dataBlock, 0);
  item->quark.dataBlock = 9;
  pictures.remapPictureBlock(item.get());
  EXPECT_EQ(item->quark.dataBlock, 0);
}

}  // namespace
