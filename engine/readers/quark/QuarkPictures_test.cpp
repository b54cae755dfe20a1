// Picture records, link paths of QuarkXPress projects, read from files made
// in the test.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPictureTestFile.h"
#include "engine/readers/quark/VKQuarkLinkPath.h"
#include "engine/readers/quark/VKQuarkPicBoxData.h"

namespace {

using quarktest::PictureFile;
using vkReader::VKQuarkPicBoxData;

// Converts through a stack buffer of kVKCStringBufferSize characters; returning by value copies
// the text into a std::string, so the result outlives the buffer.
std::string utf8(const VKUniStr1024 &path) {
  char text[kVKCStringBufferSize];
  VKCStringFromUniStr(text, &path);
  return text;
}

// Gives null when the manager has no picture list. The tests assert pictureCount first, because
// they dereference the result at once and index is not checked here.
VKQuarkPicBoxData *pictureAt(const PictureFile &file, int64_t index) {
  VKArray *list = file.manager()->pictureDataList.get();
  return list != nullptr ? static_cast<VKQuarkPicBoxData *>(list->objectAtIndex(index)) : nullptr;
}

// A missing list counts as 0, so this number cannot tell a missing list from an empty one.
int64_t pictureCount(const PictureFile &file) {
  VKArray *list = file.manager()->pictureDataList.get();
  return list != nullptr ? list->count() : 0;
}

TEST(QuarkLinkPathTest, CleanAndVolumes) {
  const std::pair<const char *, const char *> clean[] = {
      {"file:///Users/me/a.tif", "/Users/me/a.tif"},
      {"/Users/me/a.tif", "/Users/me/a.tif"},
      {"file:///c:/x.jpg", "c:/x.jpg"},
      {"file:///1:/x.jpg", "/1:/x.jpg"},
      {"a.tif?1000=1699", "a.tif"},
      {"a.tif?", "a.tif"},
      {"a.tif?x=1", "a.tif?x=1"},
      {"a.tif?12", "a.tif?12"},
      {"photo.jpg??", "photo.jpg"},
      {"a.b?", "a.b?"},
      {"File://x", "File://x"},
      {"", ""},
      {"?", "?"},
  };
  for (const auto &[stored, wanted] : clean) {
    VKUniStr1024 path;
    VKUniStrSetCString(&path, stored);
    // Works in place: path holds the stored text before the call and the cleaned text after it.
    VKQuarkCleanLinkPath(&path);
    EXPECT_EQ(utf8(path), wanted) << stored;
  }
  const std::pair<const char *, const char *> volumes[] = {
      {"file://localhost/Disk/Folder/a.tif", "file:/Volumes/Disk/Folder/a.tif"},
      {"file://otherhost/a.tif", "file://otherhost/a.tif"},
      {"/file://localhost/a", "/file://localhost/a"},
  };
  for (const auto &[stored, wanted] : volumes) {
    VKUniStr1024 path;
    VKUniStrSetCString(&path, stored);
    VKQuarkLocalhostPathToVolumesURL(&path);
    EXPECT_EQ(utf8(path), wanted) << stored;
  }
}

TEST(QuarkPictureDataTest, RecordsDescriptionsAndPreviews) {
  for (bool little : {true, false}) {
    // Each call to object returns the slot it filled, so records have to be made before the ones
    // that refer to them: image, preview, descriptions, pictures, then the list.
    PictureFile file(1792, little);
    const int32_t image = file.object({{1, 2, 3}}, 16);
    const int32_t preview = file.object({file.previewRecord(image)});
    const int32_t pdfDescription =
        file.object({file.description("PDF ", "Disk:pics:a.pdf"), file.qpdfChunks(4)});
    // A type of four zero bytes. The temporary string lives until the end of the full expression,
    // so its pointer holds for the whole call.
    const int32_t plainDescription =
        file.object({file.description(std::string(4, '\0').c_str(), "/b.tif")});
    const int32_t badDescription = file.object({file.description("ZZZZ", "/c.tif")});
    const int32_t first = file.object({file.pictureRecord(pdfDescription, preview, 41, 108)});
    const int32_t second = file.object({file.pictureRecord(plainDescription, preview, 42, 108)});
    const int32_t third = file.object({file.pictureRecord(badDescription, preview, 43, 108)});
    // Slot 999 holds no object of this file, so this picture's preview cannot be found.
    const int32_t fourth = file.object({file.pictureRecord(plainDescription, 999, 44, 108)});
    // This record is well formed. Its absence from the count of four shows that reading stopped at
    // the fourth picture and did not merely skip it.
    const int32_t fifth = file.object({file.pictureRecord(plainDescription, preview, 45, 108)});
    file.pictureList({first, image, second, third, fourth, fifth});
    file.open();
    vkReader::QuarkFileMgr *manager = file.manager();
    // The status is 0 in spite of the unknown type and the bad preview slot; such problems show in
    // errorCount instead.
    ASSERT_EQ(manager->readPictureData(), 0);
    ASSERT_TRUE(manager->imageBlockList.has_value());
    ASSERT_EQ(manager->imageBlockList->size(), 1u);
    EXPECT_EQ((*manager->imageBlockList)[0].slot, image);
    EXPECT_EQ(manager->documentCounts[5], 1);
    // The image slot is no picture; the fourth's preview slot ends the list.
    ASSERT_EQ(pictureCount(file), 4) << little;

    const vkReader::VKQuarkPicBoxRec &pdf = pictureAt(file, 0)->record;
    EXPECT_EQ(pdf.pictureID, 41);
    EXPECT_EQ(pdf.auxDataIndex, pdfDescription);
    EXPECT_EQ(std::memcmp(pdf.imageInfo.imageType, "PDF ", 4), 0);
    // The test passes no bounds: 10, 20 and 40 at indexes 0, 1 and 3 are what the description
    // helper writes by itself.
    EXPECT_EQ(pdf.imageInfo.imageBounds[0], 10);
    EXPECT_EQ(pdf.imageInfo.imageBounds[3], 40);
    EXPECT_EQ(pdf.imageInfo.linkInfo, 77);
    // The page is one more than the number given to qpdfChunks: 4 is read as page 5. The plain
    // description has no such chunks and gives 3.
    EXPECT_EQ(pdf.imageInfo.pdfPage, 5);
    EXPECT_EQ(pdf.pictureRecord[24], 0xAB);  // kept as stored
    EXPECT_EQ(pdf.previewIndex, preview);
    EXPECT_EQ(pdf.previewObjectID, image);
    // previewObjectID is a slot number, while previewBlock is what blockTable holds for that slot.
    EXPECT_EQ(pdf.previewBlock, manager->blockTable[static_cast<size_t>(image)]);
    // The stored path is "Disk:pics:a.pdf": colons become slashes and the volume name goes below
    // /Volumes.
    EXPECT_EQ(utf8(pdf.picturePath), "file:/Volumes/Disk/pics/a.pdf");

    const vkReader::VKQuarkPicBoxRec &plain = pictureAt(file, 1)->record;
    EXPECT_EQ(plain.imageInfo.imageBounds[1], 20);
    EXPECT_EQ(plain.imageInfo.pdfPage, 3);
    EXPECT_EQ(utf8(plain.picturePath), "/b.tif");

    // An unknown type leaves the description zero and still reads the
    // preview.
    const vkReader::VKQuarkPicBoxRec &bad = pictureAt(file, 2)->record;
    EXPECT_EQ(bad.imageInfo.imageBounds[0], 0);
    EXPECT_EQ(bad.imageInfo.imageType[0], 0);
    EXPECT_EQ(bad.previewBlock, manager->blockTable[static_cast<size_t>(image)]);
    // The picture whose preview was not found is still listed, with 0 as its preview block.
    EXPECT_EQ(pictureAt(file, 3)->record.previewBlock, 0);
    EXPECT_EQ(file.errorCount(), 1);  // the first problem only

    // A second read changes nothing.
    EXPECT_EQ(manager->readPictureData(), 0);
    EXPECT_EQ(pictureCount(file), 4);
    EXPECT_EQ(manager->imageBlockList->size(), 1u);
  }
}

TEST(QuarkPictureDataTest, NoListOrNoImageSlot) {
  {
    PictureFile file(1792, true);
    // An image slot by itself is not enough: without a picture list imageBlockList stays unset,
    // which differs from being set and empty.
    file.object({{1, 2, 3}}, 16);
    file.open();
    EXPECT_EQ(file.manager()->readPictureData(), 0);
    EXPECT_FALSE(file.manager()->imageBlockList.has_value());
    EXPECT_EQ(pictureCount(file), 0);
  }
  {
    PictureFile file(1792, true);
    const int32_t description = file.object({file.description("TIFF", "/a.tif")});
    // No object here is marked as an image and there is no link table, so the picture is not
    // listed although its own records are complete; the status is still 0.
    const int32_t preview = file.object({file.previewRecord(0)});
    const int32_t picture = file.object({file.pictureRecord(description, preview, 1, 108)});
    file.pictureList({picture});
    file.open();
    EXPECT_EQ(file.manager()->readPictureData(), 0);
    EXPECT_FALSE(file.manager()->imageBlockList.has_value());
    EXPECT_EQ(pictureCount(file), 0);
  }
}

TEST(QuarkPictureDataTest, Version2560LinksPathsAndExtraData) {
  for (bool little : {true, false}) {
    PictureFile file(2560, little);
    const int32_t image = file.object({{1, 2, 3}}, 1);
    const int32_t linked = file.object({{4, 5, 6}});  // an image slot by the link table
    const int32_t preview = file.object({file.previewRecord(0)});
    const int32_t description = file.object({file.description("TIFF", ""),
                                             file.qpdfChunks(1),
                                             {9},
                                             PictureFile::pathRecord("file:///Disk/a.tif?")});
    const int32_t shortRecord = file.object({file.pictureRecord(description, preview, 7, 108)});
    // A record of 164 bytes followed by three extra bytes; the one before it has 108 bytes and no
    // extra data.
    const int32_t longRecord =
        file.object({file.pictureRecord(description, preview, 8, 164, {0xE1, 0xE2, 0xE3})});
    // Each entry gives a path, a slot and link information. The matching path comes second, so a
    // reader that took the first entry would return 5 and not 1234.
    file.linkTable({{"/Other/b.tif", image, 5}, {"/Disk/a.tif", linked, 1234}});
    // linked has no image mark of its own, but the link table names it, so it is passed over as a
    // picture and counted among the two image blocks.
    file.pictureList({shortRecord, longRecord, linked});
    file.open();
    vkReader::QuarkFileMgr *manager = file.manager();
    ASSERT_EQ(manager->readPictureData(), 0);
    ASSERT_EQ(manager->imageBlockList->size(), 2u);
    ASSERT_EQ(pictureCount(file), 2);

    const vkReader::VKQuarkPicBoxRec &first = pictureAt(file, 0)->record;
    EXPECT_EQ(first.extraDataSize, 0);
    EXPECT_FALSE(first.extraData);
    // The short record ends at byte 108; the rest of the 164-byte buffer has to read as zero, not
    // as bytes left from another record.
    for (int at = 108; at < 164; ++at) EXPECT_EQ(first.pictureRecord[at], 0) << at;
    EXPECT_EQ(utf8(first.picturePath), "/Disk/a.tif");
    EXPECT_EQ(first.imageInfo.linkInfo, 1234);
    EXPECT_EQ(first.imageInfo.pdfPage, 2);
    // Preview object id 0: the link-table entry of the same path.
    EXPECT_EQ(first.previewObjectID, linked);
    EXPECT_EQ(first.previewBlock, manager->blockTable[static_cast<size_t>(linked)]);
    // The bounds are doubles that still hold 16.16 fixed-point values: 65536 stands for 1 and 4 *
    // 65536 for 4. Whoever uses them has to convert them.
    EXPECT_DOUBLE_EQ(first.pictureBounds[0], 65536);
    EXPECT_DOUBLE_EQ(first.pictureBounds[3], 4 * 65536);

    const vkReader::VKQuarkPicBoxRec &second = pictureAt(file, 1)->record;
    ASSERT_EQ(second.extraDataSize, 3);
    ASSERT_TRUE(second.extraData);
    EXPECT_EQ(second.extraData.get()->bytes()[2], 0xE3);
    EXPECT_EQ(file.errorCount(), 0);
  }
}

// Little-endian projects keep a record that fills a run of blocks as a
// negative slot-table entry: such a picture and its preview are read like
// any other.
TEST(QuarkPictureDataTest, RecordsInBlockRuns) {
  PictureFile file(1792, true);
  const int32_t image = file.object({{1, 2, 3}}, 16);
  const int32_t preview = file.runObject({file.previewRecord(image)});
  const int32_t description = file.runObject({file.description("TIFF", "/a.tif")});
  const int32_t first = file.runObject({file.pictureRecord(description, preview, 7, 108)});
  // An ordinary record that refers to the same description and preview runs as the first, so both
  // kinds of picture record are tried against them.
  const int32_t second = file.object({file.pictureRecord(description, preview, 8, 108)});
  file.pictureList({first, second});
  file.open();
  ASSERT_EQ(file.manager()->readPictureData(), 0);
  ASSERT_EQ(pictureCount(file), 2);
  for (int64_t index = 0; index < 2; ++index) {
    const vkReader::VKQuarkPicBoxRec &record = pictureAt(file, index)->record;
    // The ids were given as 7 and 8 in list order, so this checks the order too.
    EXPECT_EQ(record.pictureID, 7 + index);
    EXPECT_EQ(record.imageInfo.imageBounds[0], 10);
    EXPECT_EQ(utf8(record.picturePath), "/a.tif");
    EXPECT_EQ(record.previewIndex, preview);
    EXPECT_EQ(record.previewBlock, file.manager()->blockTable[static_cast<size_t>(image)]);
  }
  EXPECT_EQ(file.errorCount(), 0);
}

TEST(QuarkPictureDataTest, DamagedFilesEndWithAStatus) {
  PictureFile file(2560, false);
  const int32_t image = file.object({{1, 2, 3}}, 1);
  const int32_t preview = file.object({file.previewRecord(0)});
  const int32_t description = file.object({file.description("TIFF", ""),
                                           file.qpdfChunks(1),
                                           {9},
                                           PictureFile::pathRecord("/Disk/a.tif")});
  const int32_t picture = file.object({file.pictureRecord(description, preview, 8, 164, {1, 2})});
  file.linkTable({{"/Disk/a.tif", image, 5}});
  // The same picture is listed twice, so damage to its records is met on both reads.
  file.pictureList({picture, picture});
  const std::vector<uint8_t> good = file.bytes();
  // The first 1024 bytes stay whole. The results of these reads are not compared: the loops pass
  // when each call returns.
  for (size_t at = 1024; at < good.size(); at += 13) {
    std::vector<uint8_t> bytes = good;
    bytes[at] ^= 0xFF;
    file.open(bytes);
    file.manager()->readPictureData();
  }
  for (size_t cut = 1024; cut < good.size(); cut += 256) {
    file.open(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    file.manager()->readPictureData();
  }
  // A link table claiming a path longer than its record ends with -3.
  std::vector<uint8_t> bytes = good;
  // Directory entry 31 counts in units of 1024 bytes, so a value of 5 would mean byte 5120. The
  // path length then lies 4 + 4 + 20 + 4 = 32 bytes into the table.
  const size_t linkTable = 1024 * static_cast<size_t>(file.manager()->streamDirectory[31]);
  // count, record length, 20 bytes, name length, then the path length.
  for (int k = 0; k < 4; ++k) bytes[linkTable + 4 + 4 + 24 + k] = k == 3 ? 0x7F : 0xFF;
  file.open(bytes);
  EXPECT_EQ(file.manager()->readPictureData(), -3);
}

TEST(QuarkItemTagTest, ZOCQEntriesAmongOthers) {
  for (bool little : {true, false}) {
    PictureFile file(2560, little);
    std::vector<uint8_t> stream = {static_cast<uint8_t>(little ? 'I' : 'M'),
                                   static_cast<uint8_t>(little ? 'I' : 'M')};
    auto add = [&](const std::vector<uint8_t> &more) {
      stream.insert(stream.end(), more.begin(), more.end());
    };
    add(file.u32(0x53684D67));
    // The number of entries that follow; it has to match the entryHead calls below.
    add(file.u32(3));
    // Writes the part the entries share. The name length counts 16-bit units, not bytes, so "pic"
    // is stored as 3 and takes 6 bytes; the whole head is then 4 + 4 + 6 + 4 + 1 + 4 + 5 = 28
    // bytes.
    auto entryHead = [&](uint32_t tag, const std::string &name, uint32_t value) {
      add(file.u32(tag));
      add(file.u32(static_cast<uint32_t>(name.size())));
      for (char c : name) add(file.u16(static_cast<uint8_t>(c)));
      add(file.u32(value));
      stream.push_back(0);
      add(file.u32(0));  // an empty data record
      stream.resize(stream.size() + 5, 0);
    };
    entryHead(0x53685442, "table", 1);  // 'ShTB': 16 bytes
    // The filler is not zero, so a reader that stepped over a wrong length would take 0xEE bytes
    // for the next tag.
    stream.resize(stream.size() + 16, 0xEE);
    entryHead(0x5A4F4351, "pic", 7);  // 'ZOCQ': a data record and 4 bytes
    std::vector<uint8_t> data(25, 0);
    file.put32(&data, 6, 11);
    file.put32(&data, 10, 22);
    const std::string path = "file:///Disk/p.tif";
    // For the 18 characters of this path the stored value is 6 + 2 * 18 = 42.
    file.put32(&data, 18, static_cast<uint32_t>(6 + 2 * path.size()));
    data[23] = data[24] = little ? 'I' : 'M';
    for (char c : path) {
      const std::vector<uint8_t> unit = file.u16(static_cast<uint8_t>(c));
      data.insert(data.end(), unit.begin(), unit.end());
    }
    // The data record is preceded by its length, 25 + 36 = 61 bytes here.
    add(file.u32(static_cast<uint32_t>(data.size())));
    add(data);
    stream.resize(stream.size() + 4, 0);
    entryHead(0x53685069, "pi", 2);  // 'ShPi': 8 bytes
    stream.resize(stream.size() + 8, 0);
    file.setStream(102, file.stream(stream));
    file.open();
    file.manager()->readItemTagList();
    const auto &tags = file.manager()->itemTagList;
    ASSERT_EQ(tags.size(), 1u) << little;
    EXPECT_EQ(tags[0].tag, 0x5A4F4351);
    EXPECT_EQ(utf8(tags[0].name), "pic");
    EXPECT_EQ(tags[0].value, 7);
    EXPECT_EQ(tags[0].valueA, 11);
    EXPECT_EQ(tags[0].valueB, 22);
    EXPECT_EQ(utf8(tags[0].path), "/Disk/p.tif");
    // A second read must not append the entry again.
    file.manager()->readItemTagList();
    EXPECT_EQ(file.manager()->itemTagList.size(), 1u);
  }
}

}  // namespace
