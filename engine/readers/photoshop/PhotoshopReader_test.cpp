// The reader on small files built byte by byte: sections, resources, layer
// records, groups, pixels, cancellation.

#include <gtest/gtest.h>

#include <zlib.h>

#include <map>

#include "engine/images/PhotoshopText.h"
#include "engine/images/VKImageBytes.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/readers/photoshop/testing/PhotoshopBytes.h"
#include "engine/readers/photoshop/testing/PhotoshopTestSupport.h"

namespace {

using namespace ardix::testing;

// With sectionsOnly the new-document set-up is left out, so most tests need nothing beyond the
// bytes they build.
PhotoshopRead readBytes(const Bytes &bytes, bool sectionsOnly = true) {
  return readPhotoshopBytes(toVector(bytes), sectionsOnly);
}

// The strip of one of the reader's TIFF files and its samples per pixel.
struct Strip {
  std::vector<uint8_t> bytes;
  uint32_t samples = 0;
  std::vector<uint16_t> colourMap;
};

// Walks the first directory of a big-endian TIFF file: its offset stands at byte 4, and 12-byte
// entries follow a 2-byte count. It expects one strip, because the offset and the byte count are
// taken as single values.
Strip strip(const VKData *tiff) {
  using vk_image_bytes::big16;
  using vk_image_bytes::big32;
  Strip result;
  const uint8_t *bytes = tiff->bytes();
  const uint32_t directory = big32(bytes + 4);
  uint32_t offset = 0, count = 0, mapAt = 0;
  for (uint32_t index = 0; index < big16(bytes + directory); ++index) {
    const uint8_t *entry = bytes + directory + 2 + 12 * index;
    // A single 16-bit value sits in the first two bytes of the 4-byte value field. Reading it as
    // 32 bits would give 3 samples as 3 * 65536.
    const uint32_t value =
        big16(entry + 2) == 3 && big32(entry + 4) == 1 ? big16(entry + 8) : big32(entry + 8);
    if (big16(entry) == 273) offset = value;
    if (big16(entry) == 279) count = value;
    if (big16(entry) == 277) result.samples = value;
    if (big16(entry) == 320) mapAt = value;
  }
  result.bytes.assign(bytes + offset, bytes + offset + count);
  // A colour map has 768 entries, too many for the value field, so the field holds an offset. The
  // entries are 16-bit: 256 reds, then the greens, then the blues.
  if (mapAt != 0) {
    for (int index = 0; index < 768; ++index)
      result.colourMap.push_back(static_cast<uint16_t>(big16(bytes + mapAt + 2 * index)));
  }
  return result;
}

// Puts compression code 0 (uncompressed) before the samples.
Bytes raw(const Bytes &samples) { return be16(0) + samples; }

TEST(PhotoshopReaderTest, HeaderSignatureAndVersion) {
  struct Case {
    const char *name;
    Bytes signature;
    uint16_t version;
    int32_t status;
  };
  const Case cases[] = {
      {"psd", "8BPS", 1, 0},        {"psb", "8BPS", 2, 0},        {"signature", "8BPX", 1, -8},
      {"version 0", "8BPS", 0, -8}, {"version 3", "8BPS", 3, -8},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(item.name);
    Header h;
    h.signature = item.signature;
    h.version = item.version;
    h.width = 5;
    h.height = 7;
    // Three channels of 5 x 7 samples make 105 bytes. The sides differ so that swapping width and
    // height would show.
    const auto read = readBytes(photoshopFile(h, "", "", "", raw(Bytes(3 * 35, 'x'))));
    EXPECT_EQ(read.status, item.status);
    if (item.status == 0) {
      EXPECT_EQ(read.info().width, 5u);
      EXPECT_EQ(read.info().height, 7u);
      EXPECT_TRUE(read.info().compositeImage);
    } else {
      EXPECT_FALSE(read.reader->docInfo().sectionsLocated);
    }
  }
  // The signature alone is not enough: a stream that ends after it is refused too.
  EXPECT_EQ(readBytes("8BPS").status, -8);
}

TEST(PhotoshopReaderTest, SectionsThatPointOutsideTheStreamAreRefused) {
  Header h;
  const Bytes good = photoshopFile(h, "", "", "", raw(Bytes(18, 'x')));
  Bytes colour = good;
  // The colour mode length stands at byte 26. With 1000 there, the section would run far past the
  // end of this small file.
  colour.replace(26, 4, be32(1000));
  EXPECT_EQ(readBytes(colour).status, -8);
  Bytes layers = good;
  // The two sections before it are empty, so their length fields fill bytes 26 to 33 and the layer
  // length stands at byte 34.
  layers.replace(34, 4, be32(0x7FFFFFF0));
  EXPECT_EQ(readBytes(layers).status, -8);
  // Without image data the read succeeds with no composite.
  const auto bare = readBytes(photoshopFile(h, "", "", "", ""));
  EXPECT_EQ(bare.status, 0);
  EXPECT_FALSE(bare.info().compositeImage);
}

TEST(PhotoshopReaderTest, ColourModeDataIndexedAndDuotone) {
  Header indexed;
  indexed.mode = kPhotoshopModeIndexed;
  indexed.channels = 1;
  Bytes table;
  // A period of 251 instead of 256 makes the three colour planes start at different values (0, 5
  // and 10), so mixed-up planes would be noticed.
  for (int index = 0; index < 768; ++index) table.push_back(static_cast<char>(index % 251));
  const auto read = readBytes(photoshopFile(indexed, table, "", "", raw(Bytes(6, '\x02'))));
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.info().colorTable[767], 767 % 251);
  const Strip pixels = strip(read.info().compositeImage.get());
  ASSERT_EQ(pixels.colourMap.size(), 768u);
  // Entry 300 holds 300 % 251 = 49. TIFF colour maps are 16-bit, and multiplying by 257 maps 255
  // to 65535, so 49 becomes 12593.
  EXPECT_EQ(pixels.colourMap[300], (300 % 251) * 257);
  EXPECT_EQ(pixels.bytes, std::vector<uint8_t>(6, 2));

  const auto rgb = readBytes(photoshopFile(Header(), "", "", "", raw(Bytes(18, 'x'))));
  EXPECT_EQ(rgb.info().colorTable[0], 0);

  Header duotone;
  duotone.mode = kPhotoshopModeDuotone;
  duotone.channels = 1;
  Bytes data = be16(1) + be16(7);  // the second value is not a count of inks
  // Each ink colour takes 10 bytes: a 2-byte colour space and four 2-byte components. All four are
  // present whatever the number of inks in use.
  for (int ink = 0; ink < 4; ++ink) data += be16(0) + Bytes(8, '\x01');
  for (const char *name : {"Black", "PANTONE 123", "Cyan", "Gold"}) {
    Bytes field = pascal(name);
    // Each name has a fixed field of 64 bytes, so the next name is found by position and not by
    // the length of this one.
    field.resize(64, '\0');
    data += field;
  }
  data += Bytes(4 * 28 + 2 + 110, '\0');
  const auto two = readBytes(photoshopFile(duotone, data, "", "", raw(Bytes(6, 'x'))));
  ASSERT_EQ(two.status, 0);
  EXPECT_EQ(two.info().isDuotone, 1);
  // The count of inks is 1, yet the names of the second and fourth inks are expected: the reader
  // fills all four entries.
  EXPECT_EQ(two.info().duotone.inks[1].name, "PANTONE 123");
  EXPECT_EQ(two.info().duotone.inks[3].name, "Gold");
}

TEST(PhotoshopReaderTest, ImageResources) {
  Header h;
  // At 300 pixels per inch a pixel is 72 / 300 = 0.24 points, so 300 x 600 pixels come to 72 x 144
  // points.
  h.width = 300;
  h.height = 600;
  Bytes versionInfo =
      be32(1) + "\x01" + unicode("Adobe Photoshop") + unicode("Adobe Photoshop 7.0") + be32(1);
  const Bytes resources =
      resource(1005, be32(300 << 16) + be16(1) + be16(2) + be32(300 << 16) + be16(1) + be16(2)) +
      resource(1006, pascal("Spot") + pascal("Transparency")) + resource(1057, versionInfo) +
      resource(1046, be16(0xFFFF)) + resource(2000, "abc", "P") + resource(2001, "abcd", "Second") +
      resource(2002, "", "Third") + resource(2999, pascal("Second") + be32(0x00018000)) +
      resource(10000, be16(1) + "\x02\x03" + be32(0x00120000) + be16(1)) +
      resource(1077, be32(2) + Bytes(14, '\x01') + be16(0x0102) + Bytes(12, '\0'));
  const Bytes file = photoshopFile(h, "", resources, "", "");
  const auto read = readBytes(file);
  ASSERT_EQ(read.status, 0);
  const PhotoshopDocInfo &info = read.info();
  EXPECT_DOUBLE_EQ(info.dpi, 300);
  EXPECT_DOUBLE_EQ(info.pointsPerPixel, 0.24);
  EXPECT_DOUBLE_EQ(info.widthPoints, 72);
  EXPECT_DOUBLE_EQ(info.heightPoints, 144);
  // The resource lists "Spot" and "Transparency"; the second is left out of both the names and the
  // count.
  EXPECT_EQ(info.alphaNames, std::vector<std::string>{"Spot"});
  EXPECT_EQ(info.alphaNameCount, 1);
  EXPECT_EQ(info.channelInfoPresent, 1);
  EXPECT_EQ(info.versionName, "Adobe Photoshop 7");
  // The stored 0xFFFF is read as a signed 16-bit number.
  EXPECT_EQ(info.indexedColorCount, -1);
  // The path without data still counts, while resource 2999 names the clipping path and adds no
  // entry.
  ASSERT_EQ(info.pathList.size(), 3u);
  EXPECT_EQ(info.pathList[1].name, "Second");
  // The index counts from 1: "Second" is pathList[1] but gives 2. The flatness is 16.16 fixed
  // point, so 0x00018000 is 1.5.
  EXPECT_EQ(info.clippingPathIndex, 2);
  EXPECT_DOUBLE_EQ(info.clippingPathFlatness, 1.5);
  // Unlike the flatness, the bleed width stays in its raw 16.16 form; 0x00120000 stands for 18.
  EXPECT_EQ(info.bleedWidth, 0x00120000u);
  ASSERT_TRUE(info.displayInfo);
  EXPECT_EQ(info.displayInfo->count(), 2);
  uint16_t first = 0;
  // Byte 14 starts the second record. Its two bytes differ, so a field left in file order would
  // read as 0x0201 on a little-endian machine.
  std::memcpy(&first, info.displayInfo->bytes() + 14, 2);
  EXPECT_EQ(first, 0x0102);
  // Data positions are stream offsets: a 1-character name takes 2 bytes,
  // a 6-character one 8, odd data one pad byte.
  const int64_t block = static_cast<int64_t>(file.find(resource(2000, "abc", "P")));
  // The first path's data starts 12 bytes into its block. The second starts 22 bytes later: 4 for
  // the padded data, then 18 for the next signature, id, name and size.
  EXPECT_EQ(info.pathList[0].dataOffset, block + 4 + 2 + 2 + 4);
  EXPECT_EQ(info.pathList[1].dataOffset, info.pathList[0].dataOffset + 4 + 4 + 2 + 8 + 4);
}

TEST(PhotoshopReaderTest, VersionFromResources) {
  struct Case {
    const char *name;
    Bytes resources;
    int32_t fileVersion;
  };
  const Case cases[] = {
      {"1005 and 1024 only", resource(1005, Bytes(16, '\0')) + resource(1024, be16(0)), 3 * 256},
      {"high ids", resource(1069, "x") + resource(1088, "x"), 8 * 256},
      {"writer name wins",
       resource(1057, be32(1) + "\x01" + unicode("Adobe Photoshop") +
                          unicode("Adobe Photoshop CC 2019")) +
           resource(1088, "x"),
       20 * 256},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(item.name);
    const auto read = readBytes(photoshopFile(Header(), "", item.resources, "", ""));
    ASSERT_EQ(read.status, 0);
    // The major version is in the high byte: 8 * 256 = 2048 gives versionNumber 8. In the last
    // case the name gives 20 although a block with a high id follows it.
    EXPECT_EQ(read.reader->fileVersion, item.fileVersion);
    EXPECT_DOUBLE_EQ(read.reader->dataRec->versionNumber, item.fileVersion / 256.0);
  }
  // A wrong block signature ends the walk with -8 and no version.
  const auto bad = readBytes(photoshopFile(
      Header(), "", resource(1005, Bytes(16, '\0')) + "XXXX" + Bytes(8, '\0'), "", ""));
  EXPECT_EQ(bad.status, -8);
  // The valid block before the wrong signature leaves no trace in the version: the estimate is
  // stored only when the walk ends well.
  EXPECT_EQ(bad.reader->fileVersion, 0);
  EXPECT_DOUBLE_EQ(bad.reader->dataRec->versionNumber, 25.0);
}

TEST(PhotoshopReaderTest, SingleResourceBlockStream) {
  const Bytes bytes = resource(1005, be32(150 << 16) + Bytes(12, '\0')) + resource(1046, be16(12));
  auto reader =
      VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
  reader->openFile(stream.get());
  // An offset of -1 tells readImageResources that the stream holds bare resource blocks, with
  // neither a file header nor a section length before them.
  reader->docInfo().offsets.imageResources = -1;
  EXPECT_EQ(reader->readImageResources(), 0);
  EXPECT_DOUBLE_EQ(reader->docInfo().dpi, 150);
  EXPECT_EQ(reader->docInfo().indexedColorCount, 12);
}

TEST(PhotoshopReaderTest, LayerRecordsCountsMasksNamesAndBlocks) {
  Layer first;
  first.name = "Fives";  // 1 + 5 rounded up to 8
  // The mask data is 20 bytes: top, left, bottom and right as 32-bit numbers, then the default
  // colour 7, a flags byte and two bytes of padding.
  first.mask = be32(1) + be32(2) + be32(3) + be32(4) + Bytes("\x07\x00\x00\x00", 4);
  // The name is longer than the 1,024 units that are kept. The blocks after it are found only if
  // the other 476 units are skipped as well.
  Bytes longName = be32(1500);
  for (int unit = 0; unit < 1500; ++unit) longName += be16('a' + unit % 26);
  first.blocks = block("luni", longName) + block("levl", Bytes(4, '\0')) +
                 block("curv", Bytes(4, '\0')) + block("lyid", be32(42));
  Layer second;
  second.name = "abc";  // 1 + 3 takes 4
  second.blocks = block("lnsr", "layr") + block("knko", Bytes(4, '\x01'));
  Layer third;
  third.name = "Third";
  // The stored count may be negative; its absolute value is the number of layers. The test expects
  // both forms to be kept, -3 and 3.
  const Bytes section = layerSection({first, second, third}, false, -3);
  const auto read = readBytes(photoshopFile(Header(), "", "", section, ""));
  ASSERT_EQ(read.status, 0);
  const PhotoshopDocInfo &info = read.info();
  EXPECT_EQ(info.storedLayerCount, -3);
  EXPECT_EQ(info.layerCount, 3);
  ASSERT_EQ(info.layers.size(), 3u);
  const PhotoshopLayerRec &one = *info.layers[0];
  EXPECT_EQ(one.name, "Fives");
  EXPECT_EQ(one.maskLength, 20u);
  EXPECT_EQ(one.maskRight, 4);
  EXPECT_EQ(one.maskDefaultColor, 7);
  EXPECT_EQ(one.unicodeName.count, 1024u);
  // Both "levl" and "curv" are adjustment keys; the later block decides.
  EXPECT_EQ(one.adjustmentKey, PhotoshopKey("curv"));
  EXPECT_EQ(one.layerID, 42u);
  EXPECT_EQ(info.layers[1]->name, "abc");
  EXPECT_EQ(info.layers[1]->nameSource, PhotoshopKey("layr"));
  EXPECT_EQ(info.layers[1]->knockout, 1);
  EXPECT_EQ(info.layers[2]->name, "Third");
  // Layer indexes count from 1 in file order, so the third record has index 3.
  EXPECT_EQ(info.layers[2]->index, 3);
}

TEST(PhotoshopReaderTest, LargeDocumentLengths) {
  Header h;
  h.version = 2;
  h.width = 2;
  h.height = 1;
  Layer layer;
  layer.right = 2;
  layer.bottom = 1;
  layer.name = "L";
  layer.channels = {{0, raw("\x10\x20")}, {1, raw("\x30\x40")}, {2, raw("\x50\x60")}};
  // In a psb file some blocks, "lnk2" among them, have a 64-bit length while others keep 32 bits.
  // A wrong width here would lose the "lyid" block that follows.
  layer.blocks =
      block("luni", unicode("Wide")) + block("lnk2", Bytes(8, '\0'), true) + block("lyid", be32(9));
  const auto read =
      readBytes(photoshopFile(h, "", "", layerSection({layer}, true, 1), raw(Bytes(6, '\x05'))));
  ASSERT_EQ(read.status, 0);
  ASSERT_EQ(read.info().layers.size(), 1u);
  const PhotoshopLayerRec &one = *read.info().layers[0];
  EXPECT_EQ(PhotoshopUTF8(one.unicodeName), "Wide");
  EXPECT_EQ(one.layerID, 9u);
  // The channel's length includes its 2-byte compression code: 2 + 2 samples = 4.
  EXPECT_EQ(one.channels[2].dataLength, 4);
  ASSERT_TRUE(one.image);
  EXPECT_EQ(strip(one.image.get()).bytes,
            (std::vector<uint8_t>{0x10, 0x30, 0x50, 0x20, 0x40, 0x60}));
  ASSERT_TRUE(read.info().compositeImage);
  EXPECT_EQ(strip(read.info().compositeImage.get()).bytes, std::vector<uint8_t>(6, 5));
}

TEST(PhotoshopReaderTest, GroupsFollowTheSectionType) {
  // File order is bottom first: the group's end marker, its members, then
  // the record that opens it.
  const auto divider = [](uint32_t type) {
    // The divider's type is followed by a signature and a blend mode key, as in the longer form of
    // the block.
    return block("lsct", be32(type) + "8BIMnorm") + block("lnsr", "lset");
  };
  Layer below;  // outside every group
  below.name = "Below";
  Layer endOuter;
  endOuter.name = "</Layer group>";
  endOuter.blocks = divider(3);
  // The inner end marker is an exact copy of the outer one, so only the nesting tells which group
  // each marker closes.
  Layer endInner = endOuter;
  Layer inner;
  inner.name = "Inner";
  inner.blocks = block("lnsr", "layr");
  Layer openInner;
  openInner.name = "G2";
  openInner.blocks = divider(1);
  Layer plain;
  plain.name = "Plain";  // no "lnsr": an ordinary layer
  Layer openOuter;
  openOuter.name = "G";
  openOuter.blocks = divider(2);
  Layer top;
  top.name = "Top";
  const auto read = readBytes(photoshopFile(
      Header(), "", "",
      layerSection({below, endOuter, endInner, inner, openInner, plain, openOuter, top}, false, 8),
      ""));
  ASSERT_EQ(read.status, 0);
  std::map<std::string, std::vector<std::string>> paths;
  // The walk from the top meets "G", which opens the outer group, so Plain gets {G}. "G2" opens
  // the inner one, so Inner gets {G, G2}. Two end markers then close both groups before Below. The
  // markers share one name and so one map entry, which is not checked.
  for (const auto &layer : read.info().layers) paths[layer->name] = layer->groupPath;
  EXPECT_EQ(paths["Inner"], (std::vector<std::string>{"G", "G2"}));
  EXPECT_EQ(paths["Plain"], std::vector<std::string>{"G"});
  EXPECT_TRUE(paths["Below"].empty());
  EXPECT_TRUE(paths["Top"].empty());
}

TEST(PhotoshopReaderTest, PackBitsControlBytes) {
  // 128 is skipped, 255 repeats the next byte twice, 0 copies one byte.
  const Bytes packed = Bytes("\x80\xFF\x07\x00\x09\x01\x0A\x0B", 8);
  auto reader =
      VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(packed.data(), static_cast<int64_t>(packed.size()), 0x4D4D));
  reader->openFile(stream.get());
  // One byte more than the call asks for: the sixth must stay 0, which shows that nothing is
  // written past the count.
  uint8_t out[6] = {};
  EXPECT_EQ(reader->unpackBits(out, 5, 5, 0, 1, 0), 5);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{7, 7, 9, 10, 11, 0}));
  // Planes switch samples: two planes of two into interleaved pairs, CMYK
  // samples inverted.
  const Bytes planes = Bytes("\x03\x01\x02\x03\x04", 5);
  auto second = VKRef<VKInputStream>::adopt(new VKInputStream(planes.data(), 5, 0x4D4D));
  reader->openFile(second.get());
  uint8_t pairs[4] = {};
  // One run of four literal bytes crosses from the first plane to the second. Bytes 1 and 2 fill
  // sample 0 of both pixels, 3 and 4 fill sample 1, and each is subtracted from 255: 1 gives 254
  // and 3 gives 252.
  EXPECT_EQ(reader->unpackBits(pairs, 4, 2, 4, 2, 0), 4);
  EXPECT_EQ(std::vector<uint8_t>(pairs, pairs + 4), (std::vector<uint8_t>{254, 252, 253, 251}));
}

// compressBound gives the largest possible size and compress then sets the real one. Without the
// resize, zero bytes would follow the zip data.
Bytes zipped(const Bytes &plain) {
  uLongf size = compressBound(plain.size());
  Bytes out(size, '\0');
  compress(reinterpret_cast<Bytef *>(out.data()), &size,
           reinterpret_cast<const Bytef *>(plain.data()), plain.size());
  out.resize(size);
  return out;
}

TEST(PhotoshopReaderTest, CompositeLayouts) {
  struct Case {
    const char *name;
    Header header;
    Bytes data;
    uint32_t samples;
    uint16_t hasAlpha;
    std::vector<uint8_t> pixels;  // empty: no image
  };
  const auto header = [](uint16_t mode, uint16_t channels, uint16_t depth, uint32_t width,
                         uint32_t height) {
    Header h;
    h.mode = mode;
    h.channels = channels;
    h.depth = depth;
    h.width = width;
    h.height = height;
    return h;
  };
  // Four planes of two samples, 1 2, 3 4, 5 6 and 7 8, become two pixels of four samples. The raw
  // and the five-channel case share this result.
  const std::vector<uint8_t> rgba = {1, 3, 5, 7, 2, 4, 6, 8};
  // Some results need working out. Bitmap rows of 10 pixels fill 2 bytes each. The floating-point
  // samples are 0.5, 2 and -1: 127.5 rounds to 128 and the others are limited to 255 and 0.
  // Predicted samples are differences within a row, modulo 256: 5, +1, +1 gives 5, 6, 7, and the
  // next row starts afresh with 16, then 15 and 14.
  const Case cases[] = {
      {"rgb alpha", header(3, 4, 8, 2, 1), raw("\x01\x02\x03\x04\x05\x06\x07\x08"), 4, 1, rgba},
      {"rgb", header(3, 3, 8, 2, 1), raw("\x01\x02\x03\x04\x05\x06"), 3, 0, {1, 3, 5, 2, 4, 6}},
      // Five channels keep four samples; the row counts of all five are skipped.
      {"five channels", header(3, 5, 8, 2, 1),
       be16(1) + be16(3) + be16(3) + be16(3) + be16(3) + be16(3) +
           Bytes("\x01\x01\x02\x01\x03\x04\x01\x05\x06\x01\x07\x08\x01\x09\x09", 15),
       4, 1, rgba},
      {"bitmap width 10",
       header(0, 1, 1, 10, 2),
       raw("\xAA\xC0\x55\x40"),
       1,
       0,
       {0xAA, 0xC0, 0x55, 0x40}},
      {"cmyk raw planes inverted",
       header(4, 4, 8, 1, 1),
       raw(Bytes("\xFF\x00\x0F\xF0", 4)),
       4,
       0,
       {0, 255, 240, 15}},
      {"lab", header(9, 3, 8, 1, 1), raw(Bytes("\x80\x80\x00", 3)), 3, 0, {128, 0, 128}},
      {"16-bit", header(1, 1, 16, 2, 1), raw(be16(65535) + be16(257 * 10)), 1, 0, {255, 10}},
      // Neutral a (32768) stays 0; the lowest b (0) is -128.
      {"16-bit lab",
       header(9, 3, 16, 1, 1),
       raw(be16(65535) + be16(32768) + be16(0)),
       3,
       0,
       {255, 0, 128}},
      {"32-bit float",
       header(1, 1, 32, 3, 1),
       raw(be32(0x3F000000) + be32(0x40000000) + be32(0xBF800000)),
       1,
       0,
       {128, 255, 0}},
      {"zip", header(1, 1, 8, 3, 1), be16(2) + zipped("\x05\x06\x07"), 1, 0, {5, 6, 7}},
      {"zip predicted",
       header(1, 1, 8, 3, 2),
       be16(3) + zipped("\x05\x01\x01\x10\xFF\xFF"),
       1,
       0,
       {5, 6, 7, 16, 15, 14}},
      {"compression 4", header(3, 3, 8, 1, 1), be16(4) + "abc", 0, 0, {}},
      {"depth 7", header(3, 3, 7, 1, 1), raw("abc"), 0, 0, {}},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(item.name);
    const auto read = readBytes(photoshopFile(item.header, "", "", "", item.data));
    // Image data that cannot be decoded, such as an unknown compression or depth, does not fail
    // the read; only the composite is absent.
    ASSERT_EQ(read.status, 0);
    if (item.pixels.empty()) {
      EXPECT_FALSE(read.info().compositeImage);
      continue;
    }
    ASSERT_TRUE(read.info().compositeImage);
    const Strip pixels = strip(read.info().compositeImage.get());
    EXPECT_EQ(pixels.samples, item.samples);
    EXPECT_EQ(read.info().compositeHasAlpha, item.hasAlpha);
    EXPECT_EQ(pixels.bytes, item.pixels);
  }
}

TEST(PhotoshopReaderTest, LayerChannelsArePlacedByID) {
  struct Case {
    const char *name;
    uint16_t mode;
    std::vector<Channel> channels;
    std::vector<uint8_t> pixels;
  };
  // In the first case the packed channel 2 holds a run of two bytes for a plane of one pixel: FF
  // 03 gives 3 twice, and the surplus byte must not reach a neighbouring sample. In the CMYK case
  // 0x10 becomes 255 - 16 = 0xEF. In the Lab case 128 is taken from a and b, so 0x80 becomes 0 and
  // 0 becomes 0x80.
  const Case cases[] = {
      // Transparency first goes to the last sample; a user mask is not drawn.
      {"rgb with alpha and mask",
       kPhotoshopModeRGB,
       {{-1, raw("\xAA")},
        {0, raw("\x01")},
        {1, raw("\x02")},
        {2, be16(1) + be16(2) + Bytes("\xFF\x03", 2)},
        {-2, raw("\x55")}},
       {1, 2, 3, 0xAA}},
      {"cmyk inverted",
       kPhotoshopModeCMYK,
       {{0, raw(Bytes(1, '\0'))}, {1, raw("\xFF")}, {2, raw("\x10")}, {3, raw("\xF0")}},
       {255, 0, 0xEF, 0x0F}},
      {"lab offsets",
       kPhotoshopModeLab,
       {{0, raw("\x40")}, {1, raw("\x80")}, {2, raw(Bytes(1, '\0'))}},
       {0x40, 0, 0x80}},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(item.name);
    Header h;
    h.mode = item.mode;
    // The header counts the document's colour channels; a layer's transparency and mask come on
    // top of them.
    h.channels = item.mode == kPhotoshopModeCMYK ? 4 : 3;
    h.width = 1;
    h.height = 1;
    Layer layer;
    layer.right = 1;
    layer.bottom = 1;
    layer.channels = item.channels;
    const auto read = readBytes(photoshopFile(h, "", "", layerSection({layer}, false, 1), ""));
    ASSERT_EQ(read.status, 0);
    ASSERT_EQ(read.info().layers.size(), 1u);
    ASSERT_TRUE(read.info().layers[0]->image);
    // A layer record has no colour mode of its own in the file, so it takes the document's.
    EXPECT_EQ(read.info().layers[0]->colorMode, item.mode);
    EXPECT_EQ(strip(read.info().layers[0]->image.get()).bytes, item.pixels);
  }
}

// Asks for a stop through the result of stepDone alone: from the given step on it returns true,
// while cancelRequested stays false.
class StopAtStep : public VKProgressPortal {
 public:
  explicit StopAtStep(int step) : step_(step) {}
  void announceSteps(int64_t, int64_t) override {}
  bool stepDone() override { return ++done_ >= step_; }
  bool cancelRequested() override { return false; }
  void receiveData(void *) override {}

 private:
  int step_;
  int done_ = 0;
};

TEST(PhotoshopReaderTest, CancelAtEachStep) {
  const Bytes file =
      photoshopFile(Header(), "", resource(1005, Bytes(16, '\0')), "", raw(Bytes(18, 'x')));
  // An uninterrupted read of this file ends with progressDone at 5, so these five values stop it
  // once at each step.
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    auto reader = VKRef<vkReader::PhotoshopReader>::adopt(
        vkReader::PhotoshopReader::create(nullptr, nullptr));
    auto stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(file.data(), static_cast<int64_t>(file.size()), 0x4D4D));
    ASSERT_EQ(reader->openFile(stream.get()), 0);
    EXPECT_EQ(reader->prepareToRead(), 7);
    reader->progressPortal = new StopAtStep(step);
    EXPECT_EQ(reader->readSections(), -2);
    // Even a stop at the fifth and last step must leave no composite behind.
    EXPECT_FALSE(reader->docInfo().compositeImage);
  }
  // The same bytes read to the end, this time with the new-document set-up, show that the stops
  // above came from the portal and not from the file.
  const auto whole = readBytes(file, false);
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.reader->dataRec->progressDone, 5);
}

}  // namespace
