// Bitmap pictures to TIFF, raw previews, placeholders and the extraction of
// low-resolution previews of QuarkXPress projects, checked with tiffinfo and
// ImageMagick where they are installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPictureTestFile.h"
#include "engine/readers/quark/VKQuarkPicBoxData.h"
#include "engine/readers/quark/VKQuarkPicture.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::toolOutput;
using quarktest::PictureFile;

// The shell gives 0 when it finds both programs; the tests that look at pixels or TIFF tags are
// skipped otherwise.
bool haveTools() {
  return std::system("command -v tiffinfo >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") ==
         0;
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    // The process id keeps test programs running side by side apart, and the object's address
    // keeps apart the folders alive at the same time in one process.
    path = fs::temp_directory_path() / ("ardix-quark-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(path);
  }
  // Everything in the folder goes with the object, so files have to be looked at before it leaves
  // scope.
  ~TempFolder() { fs::remove_all(path); }
};

// tiffinfo's verdict and ImageMagick's pixels ("r,g,b" per pixel, in order)
// of TIFF data.
struct TIFFCheck {
  bool valid = false;
  std::string info;
  std::vector<std::string> pixels;
};

// Writes the data to a folder of its own and runs both tools on it. info and pixels are plain text
// that outlives the folder. data is dereferenced without a check, so callers assert it first.
TIFFCheck checkTIFF(const VKData *data) {
  TIFFCheck check;
  TempFolder folder;
  const fs::path file = folder.path / "out.tif";
  // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
  // closes the file before the tools open it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char *>(data->bytes()),
             static_cast<std::streamsize>(data->length()));
  // The echo runs when tiffinfo ends with success, so the marker in the output carries the exit
  // status along with the text.
  check.info = toolOutput("tiffinfo '" + file.string() + "' && echo tiffinfo-passed");
  check.valid = check.info.find("tiffinfo-passed") != std::string::npos;
  std::istringstream lines(toolOutput("convert '" + file.string() + "' -depth 8 txt:-"));
  std::string line;
  while (std::getline(lines, line)) {
    // ImageMagick's text format begins with a comment line that describes the image.
    if (line.empty() || line[0] == '#') continue;
    // The first pair of parentheses holds the 8-bit values: "0,0: (10,20,30)  #0A141E" gives
    // "10,20,30". What follows on the line is not used.
    const size_t open = line.find('(');
    const size_t close = line.find(')', open);
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string values = line.substr(open + 1, close - open - 1);
    // Removes padding spaces, so values compare equal however the tool aligns them.
    values.erase(std::remove(values.begin(), values.end(), ' '), values.end());
    check.pixels.push_back(values);
  }
  return check;
}

// A little-endian bitmap entry made in the test.
struct Plane {
  uint32_t tag = 0;
  int32_t width = 0;
  int32_t height = 0;
  // The stored length of a row, which is not the width when samples are smaller than a byte: ten
  // 1-bit pixels take 2.
  int32_t rowBytes = 0;
  int32_t bits = 8;
  std::vector<uint8_t> samples;
};

// Writes value with its lowest byte first and grows the vector with zeros when it is too short.
// Called with at equal to the size, it therefore appends, which storedPicture relies on.
void le32(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  if (bytes->size() < at + 4) bytes->resize(at + 4);
  for (int k = 0; k < 4; ++k) (*bytes)[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Takes exactly four letters and the closing zero, with the first letter in the highest byte.
// Going through uint8_t keeps a negative char from filling the bits above it. le32 then stores the
// letters in reverse order.
constexpr uint32_t fourCC(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
}

// Builds a head of 130 bytes, the colour description, then for each plane a record of 144 bytes
// with its samples behind it. Length fields are filled in once the part they measure exists. The
// header values are written as given, so a test can ask for sizes that its planes do not match.
std::vector<uint8_t> bitmapEntry(int32_t width, int32_t height, int32_t bits,
                                 const std::vector<Plane> &planes,
                                 const std::vector<uint8_t> &palette = {}) {
  std::vector<uint8_t> entry(130, 0);
  le32(&entry, 28, fourCC("GSIM"));
  le32(&entry, 86, static_cast<uint32_t>(width));
  le32(&entry, 90, static_cast<uint32_t>(height));
  le32(&entry, 94, static_cast<uint32_t>(bits));
  // The colour description at 130.
  std::vector<uint8_t> description(4, 0);
  if (!palette.empty()) {
    // With a palette the description is 40 bytes, the palette and four zero bytes: 40 + 768 + 4 =
    // 812 for 256 colours of three bytes. Without one it is four zero bytes.
    le32(&description, 0, 1);
    le32(&description, 4, fourCC("indx"));  // Q = 134; n at Q + 20 = 0
    le32(&description, 4 + 32,
         static_cast<uint32_t>(palette.size()));  // the byte count at T = Q + 32
    description.insert(description.end(), palette.begin(), palette.end());
    description.resize(description.size() + 4, 0);
  }
  // The description's length lets a reader find the first plane record, at 130 plus this value.
  le32(&entry, 122, static_cast<uint32_t>(description.size()));
  entry.insert(entry.end(), description.begin(), description.end());
  for (size_t index = 0; index < planes.size(); ++index) {
    const Plane &plane = planes[index];
    std::vector<uint8_t> record(144, 0);
    // The first record alone carries the number of records, and 'mask' records are counted in it.
    if (index == 0) le32(&record, 0, static_cast<uint32_t>(planes.size()));
    // Channel 0: never more than the slots filled before the record.
    le32(&record, 24, static_cast<uint32_t>(116 + plane.samples.size()));
    le32(&record, 36, plane.tag);
    le32(&record, 48, static_cast<uint32_t>(plane.width));
    le32(&record, 52, static_cast<uint32_t>(plane.height));
    le32(&record, 56, static_cast<uint32_t>(plane.rowBytes));
    le32(&record, 140, static_cast<uint32_t>(plane.bits));
    record.insert(record.end(), plane.samples.begin(), plane.samples.end());
    entry.insert(entry.end(), record.begin(), record.end());
  }
  // Counts the bytes after the first 16, so it is written last. One plane of two samples without a
  // palette makes 130 + 4 + 144 + 2 = 280 bytes, stored as 264.
  le32(&entry, 16, static_cast<uint32_t>(entry.size() - 16));
  return entry;
}

// Rows of 8-bit samples lie end to end, so the row length equals the width.
Plane plane8(int32_t width, int32_t height, std::vector<uint8_t> samples, uint32_t tag = 0) {
  return {tag, width, height, width, 8, std::move(samples)};
}

// Stored picture data around bitmap records: the picture header, a
// descriptor whose record kind makes it a bitmap for the version, the
// records before the bitmap (skipped gives their lengths), the size of the
// bitmap records and the records.
std::vector<uint8_t> storedPicture(const std::vector<uint8_t> &entry, int32_t version,
                                   const std::vector<uint32_t> &skipped = {}) {
  // A header of 72 bytes and a descriptor of 32, whose last four bytes, at offset 100, hold the
  // record kind.
  std::vector<uint8_t> data(104, 0);
  const uint32_t recordKind = version >= 3072 ? 26 : 0;
  le32(&data, 72 + 28, recordKind);
  // The kind is also the number of bytes that follow it here: 26 from version 3072 on, none
  // before.
  data.resize(data.size() + recordKind, 0);
  le32(&data, data.size(), static_cast<uint32_t>(skipped.size()));
  for (uint32_t length : skipped) {
    le32(&data, data.size(), length);
    // Behind its length field a skipped record has 4 more bytes than that length says. For a
    // length of 3 at offset 108 the filler fills 112 to 118 and the bitmap size comes at 119.
    data.resize(data.size() + 4 + length, 0x5A);
  }
  le32(&data, data.size(), static_cast<uint32_t>(entry.size()));
  data.insert(data.end(), entry.begin(), entry.end());
  // Written last because it counts the whole of the data, from byte 0. This differs from the size
  // in the bitmap entry, which leaves out its first 16 bytes.
  le32(&data, 16, static_cast<uint32_t>(data.size()));
  return data;
}

// The TIFF of a bitmap entry through the picture conversion.
VKRef<VKData> convert(const std::vector<uint8_t> &bitmap, bool noAlpha = false,
                      int32_t version = 2560) {
  const std::vector<uint8_t> entry = storedPicture(bitmap, version);
  // The request borrows this pointer, so data has to stay alive through the conversion.
  auto data = VKRef<VKData>::adopt(new VKData(entry.data(), static_cast<int64_t>(entry.size())));
  vkReader::VKQuarkPreviewRequest request;
  request.formatVersion = version;
  request.previewData = data.get();
  if (noAlpha) request.flags |= vkReader::kQuarkPreviewNoAlpha;
  // A conversion that makes nothing gives an empty reference, which the tests for refused input
  // look for.
  if (vkReader::VKQuarkConvertPicture(&request) == 0) return VKRef<VKData>();
  return request.result;
}

// Runs the picture conversion on stored picture data.
int32_t convertStored(const std::vector<uint8_t> &stored, int32_t version, uint8_t *flags,
                      VKRef<VKData> *result = nullptr) {
  auto data = VKRef<VKData>::adopt(new VKData(stored.data(), static_cast<int64_t>(stored.size())));
  vkReader::VKQuarkPreviewRequest request;
  request.formatVersion = version;
  request.previewData = data.get();
  request.flags = 0x80;  // a bit of the reader's, kept
  // Bottom and right, so the picture measures 10 by 10; top and left keep their default.
  request.bounds[2] = request.bounds[3] = 10;
  const int32_t made = vkReader::VKQuarkConvertPicture(&request);
  *flags = request.flags;
  if (result != nullptr) *result = request.result;
  return made;
}

TEST(QuarkPicturePreviewTest, StoredHeaderTellsBitmapsAndRefusesBadValues) {
  const std::vector<uint8_t> bitmap = bitmapEntry(2, 1, 8, {plane8(2, 1, {10, 20})});
  uint8_t flags = 0;
  VKRef<VKData> tiff;
  // Bitmap records after skipped records: TIFF data and flag 4.
  ASSERT_EQ(convertStored(storedPicture(bitmap, 2560, {3, 0}), 2560, &flags, &tiff), 1);
  EXPECT_EQ(flags, 0x80 | vkReader::kQuarkPreviewTIFFResult);
  ASSERT_TRUE(tiff);
  const std::string order(reinterpret_cast<const char *>(tiff->bytes()), 2);
  EXPECT_TRUE(order == "II" || order == "MM") << order;
  // Kind 26 is not re-read from 3072 on, whatever follows.
  std::vector<uint8_t> v12 = storedPicture(bitmap, 3072);
  // Byte 104 is the first of the 26 bytes behind the record kind; changing it must not change the
  // outcome.
  v12[104] = 0x7F;
  EXPECT_EQ(convertStored(v12, 3072, &flags), 1);
  // Version 2900 with record kind 30 is a bitmap: no vector interpretation.
  std::vector<uint8_t> v2900 = storedPicture(bitmap, 2560);
  le32(&v2900, 100, 30);
  // A kind of 30 calls for 30 bytes behind it. They push the rest back, so the total length at 16
  // is written anew afterwards.
  v2900.insert(v2900.begin() + 104, 30, 0);
  le32(&v2900, 16, static_cast<uint32_t>(v2900.size()));
  EXPECT_EQ(convertStored(v2900, 2900, &flags), 1);
  EXPECT_EQ(flags & vkReader::kQuarkPreviewFileWritten, 0);
  // A converter that makes nothing: 0 and the flags unchanged.
  std::vector<uint8_t> empty = storedPicture(std::vector<uint8_t>(40, 0), 2560);
  EXPECT_EQ(convertStored(empty, 2560, &flags), 0);
  EXPECT_EQ(flags, 0x80);

  // Values that point outside the data give 0 (ASan checks the reads).
  const std::vector<uint8_t> good = storedPicture(bitmap, 2560, {3});
  const std::pair<size_t, uint32_t> damages[] = {
      {16, static_cast<uint32_t>(good.size() + 1)},  // declared length past the data
      {16, 0xFFFFFFFFu},                             // negative declared length
      {100, 0x80000000u},  // negative record kind (vector for old versions)
      {104, 0x7FFFFFFFu},  // record count past the data
      {108, 0x7FFFFFF0u},  // skipped record length past the data
      {108, 0xFFFFFFF0u},  // negative skipped length
      {119, 0},            // bitmap size 0
      {119, 0xFFFFFFFFu},  // negative bitmap size
      {24, 300},           // kind 256 or more: bitmap records at 76
  };
  for (const auto &[at, value] : damages) {
    // Each damage goes into a fresh copy, so a refusal is owed to one value alone.
    std::vector<uint8_t> bad = good;
    le32(&bad, at, value);
    EXPECT_EQ(convertStored(bad, 2560, &flags), 0) << at << " " << value;
  }
  for (size_t length :
       {size_t{0}, size_t{10}, size_t{20}, size_t{27}, size_t{80}, size_t{110}, size_t{121}}) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    // The total is made to agree with the shortened data where the field is still there. The
    // refusal then has to come from the later fields and not from the first length check. The
    // longest cut, 121, ends inside the bitmap size at 119.
    if (cut.size() >= 20) le32(&cut, 16, static_cast<uint32_t>(cut.size()));
    EXPECT_EQ(convertStored(cut, 2560, &flags), 0) << length;
  }
}

TEST(QuarkBitmapTest, LayoutsByPlaneCount) {
  if (!haveTools()) GTEST_SKIP() << "tiffinfo or ImageMagick convert is not installed";
  // One 8-bit plane: grey without alpha.
  {
    // Both rows hold different values, so a mixed-up row order or row length would show in the
    // pixel list.
    auto tiff = convert(bitmapEntry(3, 2, 8, {plane8(3, 2, {0, 100, 200, 50, 150, 250})}));
    ASSERT_TRUE(tiff);
    const TIFFCheck check = checkTIFF(tiff.get());
    EXPECT_TRUE(check.valid);
    EXPECT_NE(check.info.find("Samples/Pixel: 1"), std::string::npos) << check.info;
    EXPECT_EQ(check.pixels, (std::vector<std::string>{"0,0,0", "100,100,100", "200,200,200",
                                                      "50,50,50", "150,150,150", "250,250,250"}));
  }
  // Two planes and an identity palette: grey with alpha, no palette.
  {
    // Entry i is the grey i, so the palette changes no value and the image can be stored as plain
    // grey.
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i)
      palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    // Opaque alpha: the tools read the alpha as associated.
    auto tiff =
        convert(bitmapEntry(2, 1, 8, {plane8(2, 1, {255, 255}), plane8(2, 1, {10, 20})}, palette));
    ASSERT_TRUE(tiff);
    const TIFFCheck check = checkTIFF(tiff.get());
    EXPECT_TRUE(check.valid);
    EXPECT_EQ(check.info.find("palette"), std::string::npos) << check.info;
    EXPECT_NE(check.info.find("Extra Samples: 1"), std::string::npos) << check.info;
    EXPECT_EQ(check.pixels, (std::vector<std::string>{"10,10,10,255", "20,20,20,255"}));
  }
  // Five planes: CMYK with alpha, the stored values inverted.
  {
    // The first plane is alpha, then come cyan, magenta, yellow and black. Inverted, 255, 0 and
    // 200 become 0, 255 and 55.
    auto tiff = convert(bitmapEntry(1, 1, 8,
                                    {plane8(1, 1, {255}), plane8(1, 1, {255}), plane8(1, 1, {0}),
                                     plane8(1, 1, {200}), plane8(1, 1, {255})}));
    ASSERT_TRUE(tiff);
    const TIFFCheck check = checkTIFF(tiff.get());
    EXPECT_TRUE(check.valid);
    EXPECT_NE(check.info.find("separated"), std::string::npos) << check.info;
    ASSERT_EQ(check.pixels.size(), 1u);
    // Nine characters cover cyan, magenta and yellow; black and alpha are not compared.
    EXPECT_EQ(check.pixels[0].substr(0, 9), "0,255,55,") << check.pixels[0];
  }
  // A 'mask' record between two colour planes changes nothing.
  {
    // Four planes are alpha, red, green and blue, so the first pixel takes the first sample of
    // each colour plane: 1, 3 and 5.
    const std::vector<Plane> plain = {plane8(2, 1, {255, 255}), plane8(2, 1, {1, 2}),
                                      plane8(2, 1, {3, 4}), plane8(2, 1, {5, 6})};
    std::vector<Plane> masked = plain;
    // The mask raises the stored record count from 4 to 5. Taken for a colour plane, it would turn
    // the picture into CMYK with alpha.
    masked.insert(masked.begin() + 2, plane8(2, 1, {99, 99}, fourCC("mask")));
    auto first = convert(bitmapEntry(2, 1, 8, plain));
    auto second = convert(bitmapEntry(2, 1, 8, masked));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first.get()->length(), second.get()->length());
    EXPECT_EQ(std::memcmp(first.get()->bytes(), second.get()->bytes(),
                          static_cast<size_t>(first.get()->length())),
              0);
    EXPECT_EQ(checkTIFF(first.get()).pixels, (std::vector<std::string>{"1,3,5,255", "2,4,6,255"}));
  }
}

TEST(QuarkBitmapTest, OneBitRowsAndNoAlpha) {
  if (!haveTools()) GTEST_SKIP() << "tiffinfo or ImageMagick convert is not installed";
  // Ten 1-bit pixels a row take two source bytes; the next row starts anew.
  const Plane alpha = {0, 10, 2, 2, 1, {0xFF, 0xC0, 0xFF, 0xC0}};
  // 0xAA 0x80 sets every second of the ten bits, beginning with the first; 0x00 0x40 sets just the
  // tenth. The highest bit of a byte is the leftmost pixel, and the six bits left over in each
  // second byte are not pixels.
  const Plane grey = {0, 10, 2, 2, 1, {0xAA, 0x80, 0x00, 0x40}};
  auto tiff = convert(bitmapEntry(10, 2, 1, {alpha, grey}));
  ASSERT_TRUE(tiff);
  const TIFFCheck check = checkTIFF(tiff.get());
  EXPECT_TRUE(check.valid);
  std::vector<std::string> wanted;
  for (int x = 0; x < 10; ++x) wanted.push_back(x % 2 == 0 ? "255,255,255,255" : "0,0,0,255");
  for (int x = 0; x < 10; ++x) wanted.push_back(x == 9 ? "255,255,255,255" : "0,0,0,255");
  EXPECT_EQ(check.pixels, wanted);

  // The no-alpha bit removes alpha in every layout.
  const std::vector<std::vector<Plane>> layouts = {
      {plane8(1, 1, {1}), plane8(1, 1, {2})},
      {plane8(1, 1, {1}), plane8(1, 1, {2}), plane8(1, 1, {3}), plane8(1, 1, {4})},
      {plane8(1, 1, {1}), plane8(1, 1, {2}), plane8(1, 1, {3}), plane8(1, 1, {4}),
       plane8(1, 1, {5})}};
  // The layouts of two, four and five planes all begin with an alpha plane. Each is converted both
  // ways, so the missing extra sample is owed to the flag and not to the planes.
  for (const auto &planes : layouts) {
    auto withAlpha = convert(bitmapEntry(1, 1, 8, planes));
    auto without = convert(bitmapEntry(1, 1, 8, planes), true);
    ASSERT_TRUE(withAlpha && without);
    EXPECT_NE(checkTIFF(withAlpha.get()).info.find("Extra Samples: 1"), std::string::npos);
    const TIFFCheck plain = checkTIFF(without.get());
    EXPECT_TRUE(plain.valid);
    EXPECT_EQ(plain.info.find("Extra Samples"), std::string::npos) << plain.info;
  }
}

TEST(QuarkBitmapTest, BadHeadersAndDamagedEntries) {
  struct Case {
    int32_t width, height, bits;
  };
  // No width, no height, a width one above the limit of 10000000, and bit depths just outside 1 to
  // 16. The plane itself is a good one, so the header values decide.
  for (const Case &c :
       {Case{0, 1, 8}, Case{1, 0, 8}, Case{10000001, 1, 8}, Case{1, 1, 17}, Case{1, 1, 0}}) {
    EXPECT_FALSE(convert(bitmapEntry(c.width, c.height, c.bits, {plane8(1, 1, {1})})));
  }
  // A huge image with a few bytes of data is refused, not allocated.
  EXPECT_FALSE(convert(bitmapEntry(10000000, 10000000, 8, {plane8(1, 1, {1})})));
  // A plane wider than the image.
  EXPECT_FALSE(convert(bitmapEntry(1, 1, 8, {plane8(2, 1, {1, 2})})));
  // Truncations and flipped bytes end with a status.
  std::vector<uint8_t> palette(300, 7);
  const std::vector<uint8_t> good = bitmapEntry(
      4, 3, 8,
      {plane8(4, 3, std::vector<uint8_t>(12, 9)), plane8(4, 3, std::vector<uint8_t>(12, 5))},
      palette);
  // convert wraps each shortened entry in data with matching outer lengths, so the damage reaches
  // the bitmap reader itself.
  for (size_t cut = 1; cut < good.size(); cut += 5)
    convert(std::vector<uint8_t>(good.begin(), good.begin() + cut));
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> bytes = good;
    // Flips the highest and the lowest bit, so lengths change both by a little and by a lot or in
    // sign. The results are not compared; each call has to return.
    bytes[at] ^= 0x81;
    convert(bytes);
  }
}

TEST(QuarkPreviewTest, CompositeOverWhite) {
  // Each colour is weighted by alpha and white by the rest: 200 * 128 / 255 is about 100, and 255
  // - 128 = 127 of white makes 227. In the same way 100 gives 177 and 0 gives 127.
  uint8_t pixel[4] = {200, 100, 0, 128};
  vkReader::VKCompositeOverWhite(pixel);
  EXPECT_EQ(pixel[0], 227);
  EXPECT_EQ(pixel[1], 177);
  EXPECT_EQ(pixel[2], 127);
  uint8_t clear[4] = {1, 2, 3, 0};
  vkReader::VKCompositeOverWhite(clear);
  // With alpha 0 the colour counts for nothing and pure white remains.
  EXPECT_EQ(clear[0], 255);
}

// A raw preview record (formats below 2560) in the file's byte order.
std::vector<uint8_t> rawPreview(const PictureFile &file, uint32_t width, uint32_t height,
                                uint32_t format, const std::vector<double> &resolutions,
                                const std::vector<uint8_t> &pixels) {
  std::vector<uint8_t> bytes;
  // The three header fields take 12 bytes. With no resolutions given, the pixels start right
  // there.
  for (uint32_t value : {width, height, format})
    quarktest::FileBuilder::append(&bytes, file.u32(value));
  for (double value : resolutions) {
    uint8_t raw[8];
    std::memcpy(raw, &value, 8);
    // The bytes are copied in the host's order and turned round for a big-endian file, so this
    // expects a little-endian host.
    if (!file.little()) std::reverse(raw, raw + 8);
    bytes.insert(bytes.end(), raw, raw + 8);
  }
  // Pixels are copied as given: for a little-endian file the caller supplies them reversed and
  // with the row padding.
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}

VKRef<VKData> rawTIFF(PictureFile &file, const std::vector<uint8_t> &preview, bool open = true) {
  // The loops over damaged previews open the file once and pass false, since the reader needs just
  // its format and byte order.
  if (open) file.open();
  VKPageItemRec item;
  item.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  item.graphicContent.get()->record.imageData =
      VKRef<VKData>::adopt(new VKData(preview.data(), static_cast<int64_t>(preview.size())));
  file.document()->previews.makeRawPreviewTIFF(&item);
  // The returned reference keeps the data alive after the item is gone. It is empty when the
  // header was refused.
  return item.graphicContent.get()->record.imageData;
}

TEST(QuarkPreviewTest, RawPreviews) {
  if (!haveTools()) GTEST_SKIP() << "tiffinfo or ImageMagick convert is not installed";
  {
    // Resolutions out of range: 72 dpi, the pixels from byte 12.
    PictureFile file(2048, false);
    auto tiff =
        rawTIFF(file, rawPreview(file, 1, 1, 2, {}, {10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(tiff);
    const TIFFCheck check = checkTIFF(tiff.get());
    EXPECT_EQ(check.pixels, std::vector<std::string>{"10,20,30"});
    // The box says its preview is TIFF data now; a refused header leaves
    // the flag clear.
    PictureFile flagged(2048, false);
    flagged.open();
    const std::vector<uint8_t> good = rawPreview(flagged, 1, 1, 2, {}, {1, 2, 3});
    for (const bool refused : {false, true}) {
      VKPageItemRec item;
      item.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
      std::vector<uint8_t> bytes = good;
      // The format field fills bytes 8 to 11 of a big-endian record, so byte 11 is its lowest.
      if (refused) bytes[11] = 9;  // pixel format 9
      item.graphicContent.get()->record.imageData =
          VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
      flagged.document()->previews.makeRawPreviewTIFF(&item);
      EXPECT_EQ((item.graphicContent.get()->record.flags & kVKPicBoxPreviewIsTIFF) != 0, !refused);
    }
    PictureFile odd(2048, false);
    // No pixels are given. The refused resolutions, 16 bytes, are left in place and read as pixel
    // data, which is enough for the single row of 3 bytes.
    std::vector<uint8_t> preview = rawPreview(odd, 1, 1, 2, {10, 2000}, {});
    auto oddTIFF = rawTIFF(odd, preview);
    ASSERT_TRUE(oddTIFF);
    const TIFFCheck oddCheck = checkTIFF(oddTIFF.get());
    EXPECT_NE(oddCheck.info.find("Resolution: 72, 72"), std::string::npos) << oddCheck.info;
    PictureFile fine(2048, false);
    // Both numbers lie within 36 to 1200, so they are kept and the pixels are read from byte 28.
    auto fineTIFF = rawTIFF(fine, rawPreview(fine, 1, 1, 2, {300, 150}, {1, 2, 3}));
    ASSERT_TRUE(fineTIFF);
    const TIFFCheck fineCheck = checkTIFF(fineTIFF.get());
    EXPECT_NE(fineCheck.info.find("Resolution: 300, 150"), std::string::npos) << fineCheck.info;
    EXPECT_EQ(fineCheck.pixels, std::vector<std::string>{"1,2,3"});
  }
  {
    // "II": a 1-pixel RGB row is padded by one byte; the pixel's bytes
    // reversed.
    PictureFile file(1792, true);
    auto tiff = rawTIFF(file, rawPreview(file, 1, 2, 2, {}, {3, 2, 1, 0xEE, 6, 5, 4, 0xEE}));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(checkTIFF(tiff.get()).pixels, (std::vector<std::string>{"1,2,3", "4,5,6"}));
  }
  {
    // A palette of 4-byte entries composited over white.
    PictureFile file(1792, false);
    std::vector<uint8_t> preview = rawPreview(file, 1, 1, 4, {}, {});
    // The big-endian 16-bit count comes before the 32-bit entry size, then the entry itself and at
    // last the single pixel, index 0.
    preview.insert(preview.end(), {0, 1});  // one entry of 32 bits
    quarktest::FileBuilder::append(&preview, file.u32(32));
    for (uint8_t byte : {200, 100, 0, 128}) preview.push_back(byte);
    preview.push_back(0);
    auto paletteTIFF = rawTIFF(file, preview);
    ASSERT_TRUE(paletteTIFF);
    EXPECT_EQ(checkTIFF(paletteTIFF.get()).pixels, std::vector<std::string>{"227,177,127"});
  }
  {
    // Truncated and flipped raw previews end with a status.
    PictureFile file(2048, true);
    // Format 6 stores five bytes a pixel: 15 a row and 1 of padding, so two rows need 32 of the 40
    // bytes.
    const std::vector<uint8_t> good =
        rawPreview(file, 3, 2, 6, {300, 300}, std::vector<uint8_t>(40, 9));
    file.open();
    for (size_t cut = 0; cut < good.size(); cut += 3)
      rawTIFF(file, std::vector<uint8_t>(good.begin(), good.begin() + cut), false);
    for (size_t at = 0; at < good.size(); ++at) {
      std::vector<uint8_t> bytes = good;
      bytes[at] ^= 0x5A;
      rawTIFF(file, bytes, false);
    }
  }
  {
    // A bad header leaves no preview.
    PictureFile file(1792, false);
    // A width of 0 and a format above 8 both fall outside the header limits. The box is left empty
    // here, without a placeholder.
    EXPECT_FALSE(rawTIFF(file, rawPreview(file, 0, 1, 2, {}, {1, 2, 3})));
    EXPECT_FALSE(rawTIFF(file, rawPreview(file, 1, 1, 9, {}, {1, 2, 3})));
  }
}

// Counts the progress steps and returns false each time, so an extraction run with it is not
// cancelled.
class CountingDocument : public vkReader::QuarkDocument {
 public:
  CountingDocument() : QuarkDocument(nullptr, nullptr) {}
  bool stepProgress() override {
    ++steps;
    return false;
  }
  int steps = 0;
};

// A file whose pictures have raw previews (format below 2560) or bitmap
// previews (from 2560) in image slots.
struct PreviewProject {
  PictureFile file;
  explicit PreviewProject(int32_t version) : file(version, false) {}
  void add(const std::string &path, const std::vector<uint8_t> &previewData,
           const char *type = "TIFF", bool imageSlot = true) {
    // 16 marks the slot as an image; with 0 the same data lies in an ordinary slot, which the
    // extraction passes over.
    const int32_t image = file.object({previewData}, imageSlot ? 16 : 0);
    const int32_t preview = file.object({file.previewRecord(image)});
    std::vector<std::vector<uint8_t>> description = {file.description(type, path)};
    // From 2560 on the path is read from a fourth record, so two short records go in between to
    // put it in its place.
    if (file.version() >= 2560) {
      description.push_back({});
      description.push_back({9});
      description.push_back(PictureFile::pathRecord(path));
    }
    const int32_t aux = file.object(description);
    // The argument is worked out before the vector grows, so picture ids start at 1 and follow the
    // order of the calls.
    pictures.push_back(file.object(
        {file.pictureRecord(aux, preview, static_cast<int32_t>(pictures.size() + 1), 108)}));
  }
  std::vector<int32_t> pictures;
};

TEST(QuarkPreviewTest, ExtractLowResPreviews) {
  if (!haveTools()) GTEST_SKIP() << "tiffinfo or ImageMagick convert is not installed";
  TempFolder destination;
  auto folder = VKRef<VKFilePath>::adopt(new VKFilePath(destination.path.string(), true, false));
  PreviewProject project(2304);
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  // Five pictures, of which three are written. The paths try parent folders, a colon and a name
  // that is nothing but "..": the first two end as "x.tif" and "c.tif", and the third is checked
  // by the count alone.
  project.add("/../../x.tif", rawPreview(project.file, 2, 1, 2, {}, pixels));
  project.add("/a/b:c.tif", rawPreview(project.file, 2, 1, 2, {}, pixels));
  project.add("/..", rawPreview(project.file, 2, 1, 2, {}, pixels));
  // The type "RAW " and the ordinary slot in the next call each keep a picture from being
  // extracted, though both still take a progress step.
  project.add("/raw.tif", rawPreview(project.file, 2, 1, 2, {}, pixels), "RAW ");
  project.add("/notimage.tif", rawPreview(project.file, 2, 1, 2, {}, pixels), "TIFF", false);
  project.file.pictureList(project.pictures);
  project.file.open({}, new CountingDocument());
  auto *document = static_cast<CountingDocument *>(project.file.document());
  EXPECT_EQ(document->extractLowResPreviews(folder.get()), 0);
  // One step before, one after the count, one a picture, one after.
  EXPECT_EQ(document->steps, 2 + 5 + 1);
  const fs::path previews = destination.path / "Lo-Res Previews";
  std::vector<std::string> names;
  // Walks the whole destination and not just the preview folder, so a file put elsewhere in it by
  // a stored path would be found.
  for (const auto &entry : fs::recursive_directory_iterator(destination.path)) {
    if (entry.is_directory()) continue;
    EXPECT_EQ(entry.path().parent_path(), previews) << entry.path();
    names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::system(("tiffinfo '" + entry.path().string() + "' >/dev/null 2>&1").c_str()), 0);
  }
  // Directory order is not specified, so the names are sorted before they are compared by
  // position.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1], "c.tif");
  EXPECT_EQ(names[2], "x.tif");
  // Compared in normal form, since the same folder can be spelled in different ways.
  EXPECT_EQ(fs::path(document->previews.lowResPreviewFolder()).lexically_normal(),
            previews.lexically_normal());
  // The document data record keeps the folder too.
  ASSERT_NE(document->dataRec->lowResPreviewFolder, nullptr);
  EXPECT_EQ(fs::path(document->dataRec->lowResPreviewFolder->cString()).lexically_normal(),
            previews.lexically_normal());

  // Format 2303 is not extracted; nor is a missing folder.
  PictureFile old(2303, false);
  old.open();
  EXPECT_EQ(old.document()->extractLowResPreviews(folder.get()), -7);
  PictureFile current(2560, false);
  current.open();
  auto missing =
      VKRef<VKFilePath>::adopt(new VKFilePath((destination.path / "none").string(), true, false));
  EXPECT_EQ(current.document()->extractLowResPreviews(missing.get()), -7);
}

TEST(QuarkPreviewTest, EachPreviewKeepsItsOwnBounds) {
  if (!haveTools()) GTEST_SKIP() << "tiffinfo or ImageMagick convert is not installed";
  TempFolder destination;
  auto folder = VKRef<VKFilePath>::adopt(new VKFilePath(destination.path.string(), true, false));
  PictureFile file(2560, false);
  const std::vector<uint8_t> bitmap =
      storedPicture(bitmapEntry(2, 2, 8, {plane8(2, 2, {1, 2, 3, 4})}), 2560);
  std::vector<int32_t> pictures;
  for (int index = 0; index < 2; ++index) {
    const int32_t image = file.object({bitmap}, 16);
    const int32_t preview = file.object({file.previewRecord(image)});
    // Bounds of 1 and 2 points a side: 144 and 72 pixels per inch.
    std::vector<uint8_t> description = file.description("TIFF", "");
    // Top and left are 0, bottom and right (index + 1) << 16 in 16.16 fixed point: 65536 for one
    // point and 131072 for two. Two pixels over 1/72 inch make 144 per inch, over 2/72 inch 72.
    for (int k = 0; k < 4; ++k)
      file.put32(&description, 50 + 4 * k, k < 2 ? 0 : static_cast<uint32_t>((index + 1) << 16));
    const std::string name = index == 0 ? "/first.tif" : "/second.tif";
    const int32_t aux = file.object({description, {}, {9}, PictureFile::pathRecord(name)});
    pictures.push_back(file.object({file.pictureRecord(aux, preview, index + 1, 108)}));
  }
  file.pictureList(pictures);
  file.open();
  EXPECT_EQ(file.document()->extractLowResPreviews(folder.get()), 0);
  const fs::path previews = destination.path / "Lo-Res Previews";
  auto resolution = [&](const char *name) {
    return toolOutput("tiffinfo '" + (previews / name).string() + "' | grep Resolution");
  };
  EXPECT_NE(resolution("first.tif").find("144, 144"), std::string::npos) << resolution("first.tif");
  // Bounds carried over from the first picture would give 144 here as well.
  EXPECT_NE(resolution("second.tif").find("72, 72"), std::string::npos) << resolution("second.tif");
}

}  // namespace
