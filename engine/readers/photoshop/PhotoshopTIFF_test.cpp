// TIFF headers with their Photoshop data, Photoshop layers inside TIFF
// files and the headers of placed Photoshop files.

#include "engine/readers/photoshop/PhotoshopTIFF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFDirectory.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/ImageDocReader.h"
#include "engine/images/VKSingleImageDocument.h"
#include "engine/images/VKTIFFHeader.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/testing/PhotoshopBytes.h"
#include "engine/readers/photoshop/testing/PhotoshopTestSupport.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace fs = std::filesystem;

namespace {

using ardix::testing::be16;
using ardix::testing::be32;
using ardix::testing::Bytes;
using ardix::testing::readFileBytes;
using ardix::testing::toolOutput;

// The shell's "command -v" prints nothing for an unknown tool, so empty output means it is missing
// and the caller skips the part that needs it.
bool haveTool(const char *name) { return !toolOutput(std::string("command -v ") + name).empty(); }

// The length is passed along, so zero bytes inside the data are kept. Used as a temporary, the
// object lives until the end of the full expression, which covers calls that take its pointer.
VKRef<VKData> dataOf(const Bytes &bytes) {
  return VKRef<VKData>::adopt(new VKData(reinterpret_cast<const uint8_t *>(bytes.data()),
                                         static_cast<int64_t>(bytes.size())));
}

// Low byte first: 0x1234 gives 34 12. The 32-bit form writes its low half first, so 0x00012345
// gives 45 23 01 00.
Bytes le16(uint32_t value) {
  return Bytes{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
Bytes le32(uint32_t value) { return le16(value & 0xFFFF) + le16(value >> 16); }

// A TIFF of one directory: entries {tag, type, count, value bytes (4)},
// then the extra bytes their offsets point at (placed after the
// directory, from offset `extraAt`).
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  // Holds the value itself when it fits in four bytes, otherwise the offset of the value in the
  // file.
  Bytes value;  // 4 bytes in the file's order
};

// The directory starts at offset 8, right after the header, and each entry takes 12 bytes. With
// five entries the extra bytes therefore begin at 8 + 2 + 60 + 4 = 74, which is what the offsets
// in the entries must name.
Bytes tiffFile(bool little, const std::vector<Entry> &entries, const Bytes &extra) {
  auto u16 = [little](uint32_t v) { return little ? le16(v) : be16(v); };
  auto u32 = [little](uint32_t v) { return little ? le32(v) : be32(v); };
  Bytes bytes =
      Bytes(little ? "II" : "MM") + u16(42) + u32(8) + u16(static_cast<uint32_t>(entries.size()));
  for (const Entry &entry : entries)
    bytes += u16(entry.tag) + u16(entry.type) + u32(entry.count) + entry.value;
  // A next-directory offset of 0 ends the chain, so the file has a single image.
  bytes += u32(0);
  return bytes + extra;
}

// Where the extra bytes of tiffFile start.
uint32_t extraAt(size_t entryCount) { return static_cast<uint32_t>(8 + 2 + 12 * entryCount + 4); }

// A 16-bit value sits in the first two bytes of the field in either byte order, with the padding
// behind it: 1200 in big-endian is 04 B0 00 00.
Bytes shortValue(bool little, uint32_t value) {
  return little ? le16(value) + le16(0) : be16(value) + be16(0);
}
Bytes longValue(bool little, uint32_t value) { return little ? le32(value) : be32(value); }

// Builds small TIFF files in memory to check sizes, resolution units and the fallbacks for damaged
// or senseless values, then checks which values count as offsets.
TEST(TIFFHeader, WrittenEntries) {
  {
    // Big-endian SHORT width, a rational resolution per centimetre.
    const std::vector<Entry> entries = {
        {256, 3, 1, shortValue(false, 1200)},      {257, 4, 1, longValue(false, 30)},
        {282, 5, 1, longValue(false, extraAt(5))}, {283, 5, 1, longValue(false, extraAt(5))},
        {296, 3, 1, shortValue(false, 3)},
    };
    // Both resolution entries share one rational, 2835/100 = 28.35 per centimetre. Times 2.54 that
    // is 72.009 dpi.
    VKImageInfo info;
    ASSERT_EQ(
        VKReadTIFFImageInfo(dataOf(tiffFile(false, entries, be32(2835) + be32(100))).get(), &info),
        0);
    EXPECT_EQ(info.pixelWidth, 1200);
    EXPECT_EQ(info.pixelHeight, 30);
    EXPECT_NEAR(info.horizontalResolution, 72.009, 0.0005);
    EXPECT_NEAR(info.verticalResolution, 72.009, 0.0005);
    // No bit-depth entry was written, so this is the value reported without one.
    EXPECT_EQ(info.bitsPerChannel, 8);
  }
  {
    // Little-endian LONG width; the resolution's offset lies past the end;
    // the directory claims more entries than the file holds.
    std::vector<Entry> entries = {{256, 4, 1, longValue(true, 70000)},
                                  {257, 3, 1, shortValue(true, 7)},
                                  {282, 5, 1, longValue(true, 0x7FFFFFF0)}};
    Bytes file = tiffFile(true, entries, "");
    // Offset 8 is the low byte of the little-endian count, so the directory now claims 40 entries
    // where three exist. Those three must still be read.
    file[8] = 40;  // entry count
    VKImageInfo info;
    ASSERT_EQ(VKReadTIFFImageInfo(dataOf(file).get(), &info), 0);
    EXPECT_EQ(info.pixelWidth, 70000);
    EXPECT_EQ(info.pixelHeight, 7);
    // The rational cannot be reached at its offset, so the resolution falls back to 72.
    EXPECT_EQ(info.horizontalResolution, 72);
  }
  {
    // A resolution below 1 dpi is none.
    const std::vector<Entry> entries = {{256, 3, 1, shortValue(false, 10)},
                                        {282, 5, 1, longValue(false, extraAt(3))},
                                        {283, 5, 1, longValue(false, extraAt(3))}};
    // The rational is 1/65536, far below 1 dpi, and would make a huge page if it were used.
    VKImageInfo info;
    ASSERT_EQ(
        VKReadTIFFImageInfo(dataOf(tiffFile(false, entries, be32(1) + be32(65536))).get(), &info),
        0);
    EXPECT_EQ(info.horizontalResolution, 72);
  }
  VKImageInfo info;
  EXPECT_EQ(VKReadTIFFImageInfo(nullptr, &info), -43);
  EXPECT_EQ(VKReadTIFFImageInfo(dataOf("XX*\0\0\0\0\0\0\0").get(), &info), -43);
  EXPECT_EQ(VKReadTIFFImageInfo(dataOf("MM\0*").get(), &info), -43);

  VKTIFFEntry entry;
  // An entry holds an offset when count times element size exceeds four bytes: two 16-bit values
  // fit, three need six bytes and do not. Types 0 and 13 are expected not to count as offsets even
  // with 99 elements.
  const struct {
    uint16_t type;
    uint32_t count;
    bool offset;
  } cases[] = {{3, 2, false}, {3, 3, true},  {4, 1, false},  {5, 1, true},   {1, 4, false},
               {1, 5, true},  {12, 1, true}, {0, 99, false}, {13, 99, false}};
  for (const auto &row : cases) {
    entry.type = row.type;
    entry.count = row.count;
    EXPECT_EQ(VKTIFFValueIsOffset(entry), row.offset) << row.type << " x " << row.count;
  }
}

TEST(TIFFHeader, PhotoshopResourcesOfTag34377) {
  using ardix::testing::pascal;
  using ardix::testing::resource;
  using ardix::testing::unicode;
  // The resources keep big-endian numbers although the TIFF around them is little-endian, so their
  // parser must not follow the file's byte order. They hold one alpha channel name, the version
  // record with its two names, and the clipping path name.
  const Bytes resources = resource(1006, pascal("Spot 1")) +
                          resource(1057, be32(1) + Bytes(1, '\1') + unicode("Adobe Photoshop") +
                                             unicode("Adobe Photoshop CS2") + be32(1)) +
                          resource(2999, pascal("Path 1"));
  // Two entries put the resource bytes at offset 8 + 2 + 24 + 4 = 38.
  const std::vector<Entry> entries = {
      {256, 3, 1, shortValue(true, 5)},
      {34377, 7, static_cast<uint32_t>(resources.size()), longValue(true, extraAt(2))}};
  VKImageInfo info;
  ASSERT_EQ(VKReadTIFFImageInfo(dataOf(tiffFile(true, entries, resources)).get(), &info), 0);
  EXPECT_EQ(info.alphaNameCount, 1);
  auto *names = dynamic_cast<VKArray *>(info.members[kVKImageInfoAlphaNames].get());
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(static_cast<VKString *>(names->objectAtIndex(0))->cString(), "Spot 1");
  ASSERT_NE(VKImageInfoText(&info, kVKImageInfoWriterName), nullptr);
  // Of the two names in the version record it is the second that is reported.
  EXPECT_STREQ(VKImageInfoText(&info, kVKImageInfoWriterName)->cString(), "Adobe Photoshop CS2");
  // The number is derived from the name: "CS2" gives 9, and the sample written by "CS" further
  // down gives 8.
  EXPECT_EQ(info.formatVersion, 9);
  ASSERT_NE(VKImageInfoText(&info, kVKImageInfoClippingPathName), nullptr);
  EXPECT_STREQ(VKImageInfoText(&info, kVKImageInfoClippingPathName)->cString(), "Path 1");
  EXPECT_NE(info.flags & kVKImageInfoChannelInformation, 0u);
}

// Checks real files against fixed expectations for resolution and colour, and against tiffinfo for
// the pixel size where that tool is installed.
TEST(TIFFHeader, CorpusAgainstTiffinfo) {
  const fs::path corpus = fs::path(ARDIX_CORPUS_DIR) / "tiff";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no shared samples at " << corpus;
  // The table covers bilevel, RGB, palette, CMYK and 16-bit gray images. Palette files are
  // expected as colour mode 255 with colour type 85.
  const struct {
    const char *file;
    double dpi;
    int32_t colorMode, colorType;
  } cases[] = {
      {"file-type-fixture-bali.tif", 72, 255, 85},    {"pillow-hopper_g4.tif", 96, 1, 83},
      {"pillow-hopper_lzw.tif", 96, 3, 86},           {"pillow-multipage.tiff", 72, 255, 85},
      {"pillow-tiff_strip_cmyk_jpeg.tif", 72, 4, 88}, {"pillow-16bit.MM.deflate.tif", 72, 2, 84},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.file);
    const std::vector<uint8_t> bytes = readFileBytes(corpus / row.file);
    auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    VKImageInfo info;
    ASSERT_EQ(VKReadTIFFImageInfo(data.get(), &info), 0);
    // 37.79 px/cm is 95.99 dpi: a page of 96 points for 128 pixels.
    EXPECT_NEAR(info.horizontalResolution, row.dpi, 0.05);
    EXPECT_EQ(info.colorMode, row.colorMode);
    EXPECT_EQ(info.colorType, row.colorType);
    // Directory 0 is asked for by number, so the later pages of the multi-page sample are not
    // compared with the size of its first.
    if (haveTool("tiffinfo")) {
      std::istringstream out(
          toolOutput("tiffinfo -0 '" + (corpus / row.file).string() + "' 2>/dev/null"));
      std::string line;
      while (std::getline(out, line)) {
        int width = 0, height = 0;
        // Only the line that carries both numbers converts two values; other output lines are
        // passed over.
        if (std::sscanf(line.c_str(), " Image Width: %d Image Length: %d", &width, &height) == 2) {
          EXPECT_EQ(info.pixelWidth, width);
          EXPECT_EQ(info.pixelHeight, height);
        }
      }
    }
    if (std::strcmp(row.file, "pillow-tiff_strip_cmyk_jpeg.tif") == 0) {
      ASSERT_NE(VKImageInfoText(&info, kVKImageInfoWriterName), nullptr);
      EXPECT_STREQ(VKImageInfoText(&info, kVKImageInfoWriterName)->cString(), "Adobe Photoshop CS");
      EXPECT_EQ(info.formatVersion, 8);
    }
  }
}

// Embeds a system colour profile with convert and expects the same description text that exiftool
// finds, so no profile name is fixed in the test.
TEST(TIFFHeader, ProfileDescriptionAgainstExiftool) {
  const char *profile = "/usr/share/color/icc/sRGB.icc";
  if (!fs::exists(profile) || !haveTool("convert") || !haveTool("exiftool"))
    GTEST_SKIP() << "convert, exiftool or " << profile << " is missing";
  ardix::testing::TemporaryDirectory folder;
  const fs::path file = folder.path() / "profiled.tif";
  toolOutput("convert -size 4x4 xc:red -profile " + std::string(profile) + " '" + file.string() +
             "'");
  // The tool's output is not looked at, so the file's presence is the sign that the conversion
  // worked.
  ASSERT_TRUE(fs::exists(file));
  std::string expected = toolOutput("exiftool -s3 -ProfileDescription '" + file.string() + "'");
  // The tool ends its output with a newline, which is not part of the description.
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' '))
    expected.pop_back();
  const std::vector<uint8_t> bytes = readFileBytes(file);
  auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
  VKImageInfo info;
  ASSERT_EQ(VKReadTIFFImageInfo(data.get(), &info), 0);
  EXPECT_NE(info.flags & kVKImageInfoProfileDescription, 0u);
  ASSERT_NE(VKImageInfoText(&info, kVKImageInfoProfileDescriptionText), nullptr);
  EXPECT_EQ(std::string(VKImageInfoText(&info, kVKImageInfoProfileDescriptionText)->cString()),
            expected);
}

// The layer information part of a Photoshop file (layer count, records,
// channel data), as stored.
Bytes layerInfoOf(const std::vector<uint8_t> &psd) {
  // Each byte is widened to 32 unsigned bits before the shift, so a high top byte does not run
  // into the sign bit of an int.
  auto u32 = [&psd](size_t at) {
    return (uint32_t{psd[at]} << 24) | (uint32_t{psd[at + 1]} << 16) |
           (uint32_t{psd[at + 2]} << 8) | psd[at + 3];
  };
  // The fixed header is 26 bytes long. Each section after it starts with its own 32-bit length, so
  // adding 4 plus that length reaches the next one. The layer and mask section is entered rather
  // than skipped.
  size_t at = 26;
  at += 4 + u32(at);  // colour-mode data
  at += 4 + u32(at);  // image resources
  at += 4;            // layer and mask length
  const uint32_t length = u32(at);
  at += 4;
  return Bytes(reinterpret_cast<const char *>(psd.data() + at), length);
}

// The same part as Photoshop writes it inside little-endian TIFF files:
// numbers little-endian, signatures and keys reversed. Records without
// masks, blocks other than "luni" and "lyid" left out, raw channel data.
Bytes littleEndianLayerInfo(const Bytes &big) {
  const auto *b = reinterpret_cast<const uint8_t *>(big.data());
  auto u16 = [b](size_t at) { return (uint32_t{b[at]} << 8) | b[at + 1]; };
  auto u32 = [&u16](size_t at) { return (u16(at) << 16) | u16(at + 2); };
  // Signatures and keys count as 32-bit numbers in the file, so "8BIM" is stored as "MIB8" when
  // the order is little-endian.
  auto reversed = [&big](size_t at) {
    return Bytes{big[at + 3], big[at + 2], big[at + 1], big[at]};
  };
  // The stored count is copied with its sign; only the loop below uses its absolute value.
  Bytes out = le16(u16(0));
  const int count = std::abs(static_cast<int16_t>(u16(0)));
  size_t at = 2;
  // Kept from the records because the channel data comes after all of them and cannot be split up
  // without the row counts and lengths.
  std::vector<std::pair<int, std::vector<uint32_t>>> heights;  // rows per layer, channel lengths
  for (int layer = 0; layer < count; ++layer) {
    // The rectangle is stored as top, left, bottom, right, so bottom lies 8 bytes after top.
    const int32_t top = static_cast<int32_t>(u32(at)), bottom = static_cast<int32_t>(u32(at + 8));
    for (int i = 0; i < 4; ++i) out += le32(u32(at + 4 * i));
    at += 16;
    const uint32_t channels = u16(at);
    out += le16(channels);
    at += 2;
    std::vector<uint32_t> lengths;
    // A channel entry is six bytes: a 16-bit id and a 32-bit data length.
    for (uint32_t c = 0; c < channels; ++c, at += 6) {
      out += le16(u16(at)) + le32(u32(at + 2));
      lengths.push_back(u32(at + 2));
    }
    heights.emplace_back(bottom - top, lengths);
    // Signature and blend mode are turned round. The four bytes after them, from opacity to
    // filler, are single-byte values and stay as they are.
    out += reversed(at) + reversed(at + 4) + big.substr(at + 8, 4);
    at += 12;
    // The end is worked out from the source length, so the walk can resume at the next record
    // whatever was left out of this one.
    const size_t extraEnd = at + 4 + u32(at);
    at += 4;
    // Collected apart from the output because dropping the mask and some blocks changes its size,
    // which has to be written in front of it.
    Bytes extra;
    const uint32_t mask = u32(at);
    // Writes a mask length of 0 while the source position still moves past the mask that is there.
    extra += le32(0);
    at += 4 + mask;
    const uint32_t ranges = u32(at);
    extra += le32(ranges) + big.substr(at + 4, ranges);
    at += 4 + ranges;
    // The name has a length byte in front and is padded to a multiple of four together with it:
    // "Red one" takes 1 + 7 = 8 bytes, and "Blue" takes 5, padded to 8.
    const size_t nameLength = (b[at] + 1 + 3) / 4 * 4;
    extra += big.substr(at, nameLength);
    at += nameLength;
    // Signature, key and length take 12 bytes, so a shorter remainder holds no further block.
    while (at + 12 <= extraEnd) {
      const std::string key = big.substr(at + 4, 4);
      const uint32_t length = u32(at + 8);
      const size_t data = at + 12;
      if (key == "luni") {
        // A 32-bit count of UTF-16 units comes first, then the units, each of which is swapped by
        // itself.
        Bytes units = le32(u32(data));
        for (uint32_t i = 0; i < u32(data); ++i) units += le16(u16(data + 4 + 2 * i));
        // Brings the block back to its source length, padding included, so that the length written
        // with it stays true.
        units.resize(length, '\0');
        extra += reversed(at) + reversed(at + 4) + le32(length) + units;
      } else if (key == "lyid") {
        extra += reversed(at) + reversed(at + 4) + le32(length) + le32(u32(data));
      }
      at = data + length;
    }
    at = extraEnd;
    out += le32(static_cast<uint32_t>(extra.size())) + extra;
  }
  // Channel data is stored layer by layer in record order, and channel by channel within a layer.
  for (const auto &[rows, lengths] : heights) {
    for (uint32_t length : lengths) {
      const uint32_t compression = u16(at);
      out += le16(compression);
      // Compression 1 puts a table of 16-bit packed row lengths before the rows. The table is
      // swapped, the packed bytes are not. For 10 rows the table takes 20 bytes, and the packed
      // data starts at byte 22 of the channel.
      if (compression == 1) {
        for (int row = 0; row < rows; ++row) out += le16(u16(at + 2 + 2 * row));
        out += big.substr(at + 2 + 2 * rows, length - 2 - 2 * rows);
      } else {
        out += big.substr(at + 2, length - 2);
      }
      // The channel length includes the two compression bytes, so no extra step is needed.
      at += length;
    }
  }
  return out;
}

// A TIFF whose tag 37724 holds the layer information in a "Layr" block.
Bytes layeredTIFF(bool little, uint32_t width, uint32_t height, const Bytes &layerInfo) {
  auto u32 = [little](uint32_t v) { return little ? le32(v) : be32(v); };
  // The leading text has 35 characters. With its closing zero it takes 36 bytes, so the first
  // block starts on a multiple of four.
  Bytes data = Bytes("Adobe Photoshop Document Data Block", 35) + Bytes(1, '\0');
  data += (little ? Bytes("MIB8ryaL") : Bytes("8BIMLayr")) +
          u32(static_cast<uint32_t>(layerInfo.size())) + layerInfo;
  while (data.size() % 4 != 0) data.push_back('\0');
  // Six entries put the layer data at offset 8 + 2 + 72 + 4 = 86. The other five describe a plain
  // 8-bit gray image, while the colours of the layers come from the layer data.
  const std::vector<Entry> entries = {
      {256, 4, 1, longValue(little, width)},
      {257, 4, 1, longValue(little, height)},
      {258, 3, 1, shortValue(little, 8)},
      {262, 3, 1, shortValue(little, 1)},
      {277, 3, 1, shortValue(little, 1)},
      {37724, 7, static_cast<uint32_t>(data.size()), longValue(little, extraAt(6))},
  };
  return tiffFile(little, entries, data);
}

// What two readings of the same layers are compared by.
struct FrameSummary {
  std::string name;
  VKRect bounds;
};

// Walks the first spread, layer by layer and item by item, so the result keeps the stacking order
// of the model. A document without spreads gives an empty list.
std::vector<FrameSummary> framesOf(vkReader::VKDocument *document) {
  std::vector<FrameSummary> frames;
  VKDocumentDataRec *rec = document->dataRec;
  if (rec->spreads == nullptr || rec->spreads->count() == 0) return frames;
  auto *spread = static_cast<VKSpread *>(rec->spreads->objectAtIndex(0));
  for (int64_t index = 0; index < spread->record.itemLayers->count(); ++index) {
    auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(index));
    if (!layer->record.items) continue;
    for (int64_t item = 0; item < layer->record.items->count(); ++item) {
      auto *frame = static_cast<VKPageItem *>(layer->record.items->objectAtIndex(item));
      // An item without a picture, or with an unnamed one, is listed under an empty name instead
      // of being dropped, so the frame count stays right.
      const VKPicBox *picture = frame->record.graphicContent.get();
      frames.push_back(
          {picture != nullptr && picture->record.Name ? picture->record.Name->cString() : "",
           frame->record.geometricBounds});
    }
  }
  return frames;
}

// The TIFF read as a document, the way the bridge reads one.
VKRef<vkReader::ImageDocReader> readTIFFDocument(const Bytes &bytes, int32_t *status) {
  // Done on each call, so no test depends on another having run first.
  VKInstallPhotoshopServices();
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
  auto reader = VKRef<vkReader::ImageDocReader>::adopt(
      vkReader::ImageDocReader::create(nullptr, nullptr, kVKDocumentTypeTIFF));
  reader->openFile(stream.get());
  reader->prepareToRead();
  *status = reader->read();
  // The layer reader is handed over as a callback and runs only after the TIFF itself was read,
  // since it relies on the image description filled by then.
  if (*status == 0) *status = VKReadSingleImageDocument(reader.get(), &VKReadTIFFPhotoshopLayers);
  return reader;
}

// Reads one layered picture three ways, directly as a Photoshop file and inside a TIFF of each
// byte order, and expects equal frames. The direct reading sets the expectation, so no coordinates
// are written down here.
TEST(TIFFLayers, BothByteOrdersGiveThePhotoshopFramesAndWithoutTheTagOneImage) {
  if (!haveTool("convert")) GTEST_SKIP() << "convert is missing";
  ardix::testing::TemporaryDirectory folder;
  const fs::path psd = folder.path() / "layered.psd";
  toolOutput(
      "convert \\( -size 40x30 xc:white \\) \\( -size 10x10 xc:red -set page +5+5 -set label 'Red "
      "one' \\) "
      "\\( -size 10x6 xc:blue -set page +20+10 -set label Blue \\) -depth 8 '" +
      psd.string() + "'");
  ASSERT_TRUE(fs::exists(psd));
  const std::vector<uint8_t> psdBytes = readFileBytes(psd);
  auto read = ardix::testing::readPhotoshopBytes(psdBytes);
  ASSERT_EQ(read.status, 0);
  VKBuildImageDocumentModel(read.reader.get(), 0);
  const std::vector<FrameSummary> expected = framesOf(read.reader.get());
  // Three images go in, but the first is the merged picture, so two layers come out.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected[0].name, "Red one");

  const Bytes layerInfo = layerInfoOf(psdBytes);
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    // The source bytes are big-endian already and fit the first round unchanged; only the second
    // needs the conversion.
    const Bytes info = little ? littleEndianLayerInfo(layerInfo) : layerInfo;
    int32_t status = -1;
    auto document = readTIFFDocument(layeredTIFF(little, 40, 30, info), &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(document->dataRec->imageInfo.flags & kVKImageInfoLayerData, 0u);
    // The TIFF has no resolution entries, so 72 dpi holds and 40 pixels make 40 points.
    EXPECT_EQ(document->dataRec->documentPreference.PageWidth, 40);
    const std::vector<FrameSummary> frames = framesOf(document.get());
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t index = 0; index < frames.size(); ++index) {
      EXPECT_EQ(frames[index].name, expected[index].name);
      EXPECT_EQ(frames[index].bounds.top, expected[index].bounds.top);
      EXPECT_EQ(frames[index].bounds.left, expected[index].bounds.left);
      EXPECT_EQ(frames[index].bounds.bottom, expected[index].bounds.bottom);
      EXPECT_EQ(frames[index].bounds.right, expected[index].bounds.right);
    }
  }

  // Without the tag the TIFF is one image: no layers, the document as it
  // was; and only TIFF documents take layers.
  auto plain = dataOf(tiffFile(false, {{256, 3, 1, shortValue(false, 4)}}, ""));
  // The document is neither opened nor read, so its spreads start out null and still being null
  // afterwards shows that nothing was built.
  auto tiff = VKRef<vkReader::ImageDocReader>::adopt(
      vkReader::ImageDocReader::create(nullptr, nullptr, kVKDocumentTypeTIFF));
  EXPECT_FALSE(VKReadTIFFPhotoshopLayers(tiff->dataRec, plain.get()));
  EXPECT_EQ(tiff->dataRec->spreads, nullptr);
  // The data holds valid layers this time, so the refusal can only come from the document type.
  auto png = VKRef<vkReader::ImageDocReader>::adopt(
      vkReader::ImageDocReader::create(nullptr, nullptr, kVKDocumentTypePNG));
  EXPECT_FALSE(
      VKReadTIFFPhotoshopLayers(png->dataRec, dataOf(layeredTIFF(false, 40, 30, layerInfo)).get()));
  EXPECT_FALSE(VKReadTIFFPhotoshopLayers(nullptr, plain.get()));
}

// Covers a real sample, a path with the "file:" prefix, a file without resources, a file of
// another kind, and paths that cannot be opened.
TEST(LinkedPhotoshopHeader, ResolutionAndMissingFiles) {
  const fs::path hopper = fs::path(ARDIX_CORPUS_DIR) / "psd" / "pillow-hopper.psd";
  if (!fs::exists(hopper)) GTEST_SKIP() << "no shared samples";
  VKImageInfo info;
  ASSERT_EQ(VKReadPhotoshopImageInfo(hopper.c_str(), &info), 0);
  EXPECT_EQ(info.pixelWidth, 128);
  EXPECT_EQ(info.horizontalResolution, 96);
  EXPECT_EQ(info.colorType, 86);
  VKImageInfo prefixed;
  EXPECT_EQ(VKReadPhotoshopImageInfo(("file:" + hopper.string()).c_str(), &prefixed), 0);
  EXPECT_EQ(prefixed.pixelWidth, 128);

  ardix::testing::TemporaryDirectory folder;
  // Without resource 1005: 72 dpi.
  using namespace ardix::testing;
  Header h;
  // The three zero lengths stand for empty colour-mode data, image resources and layer sections.
  // The compression value 0 and raw pixel bytes follow.
  const Bytes bare = header(h) + be32(0) + be32(0) + be32(0) + be16(0) + Bytes(18, '\x10');
  const fs::path file = folder.path() / "bare.psd";
  std::ofstream(file, std::ios::binary) << bare;
  VKImageInfo bareInfo;
  ASSERT_EQ(VKReadPhotoshopImageInfo(file.c_str(), &bareInfo), 0);
  EXPECT_EQ(bareInfo.pixelWidth, 3);
  EXPECT_EQ(bareInfo.horizontalResolution, 72);
  // Not a Photoshop file: sizes 0, still 0.
  const fs::path text = folder.path() / "text.psd";
  std::ofstream(text) << "plain text";
  VKImageInfo textInfo;
  // Status 0 says only that the file could be opened; a caller tells a foreign file by its zero
  // size.
  EXPECT_EQ(VKReadPhotoshopImageInfo(text.c_str(), &textInfo), 0);
  EXPECT_EQ(textInfo.pixelWidth, 0);
  VKImageInfo missing;
  EXPECT_EQ(VKReadPhotoshopImageInfo((folder.path() / "missing.psd").c_str(), &missing), -43);
  EXPECT_EQ(VKReadPhotoshopImageInfo("", &missing), -43);
  // A folder exists but cannot be read as a file, so it gets the same status as a missing path.
  EXPECT_EQ(VKReadPhotoshopImageInfo(folder.path().c_str(), &missing), -43);
}

// Cut files end in a status, never in a read outside the data: TIFF
// headers, Photoshop documents through the model build, layered TIFFs.
TEST(TruncatedFiles, GiveAStatus) {
  const fs::path corpus = fs::path(ARDIX_CORPUS_DIR);
  const fs::path tiffFileName = corpus / "tiff" / "pillow-tiff_strip_cmyk_jpeg.tif";
  const fs::path psdFile = corpus / "psd" / "psd-tools-type-layer.psd";
  if (!fs::exists(tiffFileName) || !fs::exists(psdFile))
    GTEST_SKIP() << "no shared samples at " << corpus;
  const std::vector<uint8_t> tiff = readFileBytes(tiffFileName);
  // The short lengths fall around the 8-byte header and the entry count behind it, the longer ones
  // inside the directory or its values.
  for (size_t length : {0, 1, 4, 7, 8, 9, 10, 21, 100, 200, 1000, 5000}) {
    if (length > tiff.size()) continue;
    auto data = VKRef<VKData>::adopt(new VKData(tiff.data(), static_cast<int64_t>(length)));
    VKImageInfo info;
    const int32_t status = VKReadTIFFImageInfo(data.get(), &info);
    // Either status will do: what counts is that the call returns with one of the known results.
    EXPECT_TRUE(status == 0 || status == -43) << length;
  }
  const std::vector<uint8_t> psd = readFileBytes(psdFile);
  // Steps of 13 bytes cut the header and the first sections closely; from 200 on, steps of 397
  // keep the number of rounds down.
  for (size_t length = 0; length < psd.size(); length += length < 200 ? 13 : 397) {
    SCOPED_TRACE(length);
    auto read = ardix::testing::readPhotoshopBytes(psd.data(), length);
    // A cut file may still read without an error, and then the model build has to cope with
    // whatever records were filled.
    if (read.status == 0)
      EXPECT_EQ(VKBuildImageDocumentModel(read.reader.get(), 1), 0);
    else
      EXPECT_TRUE(read.status == -8 || read.status == -2) << read.status;
  }
  // The corpus part is done by now, so a missing tool ends the test here without marking it as
  // skipped.
  if (!haveTool("convert")) return;
  ardix::testing::TemporaryDirectory folder;
  const fs::path layered = folder.path() / "layered.psd";
  toolOutput(
      "convert \\( -size 20x10 xc:white \\) \\( -size 4x4 xc:red -set page +2+2 \\) -depth 8 '" +
      layered.string() + "'");
  const std::vector<uint8_t> psdBytes = readFileBytes(layered);
  if (psdBytes.empty()) return;
  // The little-endian form is cut because it goes through the byte-order handling as well as the
  // block search.
  const Bytes whole = layeredTIFF(true, 20, 10, littleEndianLayerInfo(layerInfoOf(psdBytes)));
  for (size_t length = 0; length <= whole.size(); length += 7) {
    int32_t status = 0;
    readTIFFDocument(whole.substr(0, length), &status);
    // Zero is success and failures are negative, so a positive status would be a stray value.
    EXPECT_LE(status, 0);
  }
}

}  // namespace
