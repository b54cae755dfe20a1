// The EPS header probe, ICC profile descriptions, stored image properties,
// the header dispatch over corpus files and the probing of linked files.

#include "engine/images/VKImageHeaderInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKEPSHeader.h"
#include "engine/images/VKImageSettings.h"
#include "engine/images/VKJPEG2000Header.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes fileBytes(const std::filesystem::path &path) {
  // A path that cannot be opened yields an empty vector rather than an error, so a missing corpus
  // file shows up as a failed read in the calling test.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

VKRef<VKData> dataOf(const Bytes &bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}
// Takes the string's full length, so zero bytes inside it are kept, as the DOS header cases need,
// and no terminator is added.
VKRef<VKData> dataOf(const std::string &text) { return dataOf(Bytes(text.begin(), text.end())); }

// Appends the high byte first whatever the machine's order, as ICC profiles and 8BIM blocks store
// numbers: 1006 is 0x03EE and becomes 03 EE.
void put16(Bytes *bytes, uint32_t value) {
  bytes->push_back(static_cast<uint8_t>(value >> 8));
  bytes->push_back(static_cast<uint8_t>(value));
}
void put32(Bytes *bytes, uint32_t value) {
  put16(bytes, value >> 16);
  put16(bytes, value & 0xFFFF);
}

// Null turns into a visible word because building a std::string from a null pointer is undefined;
// a missing text then fails its comparison instead of crashing the test.
std::string text(const VKString *string) {
  return string != nullptr ? string->cString() : "(null)";
}

// Owns a fresh directory for one test and deletes it with everything inside when the object leaves
// scope, also when an ASSERT returns early.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // The array has to be writable, since mkdtemp replaces the six X characters in place.
    char name[] = "/tmp/ardix-headers-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Checks real files against sizes and modes known beforehand; without the shared corpus the test
// is skipped, not failed.
TEST(VKReadEPSHeaderInfo, CorpusFiles) {
  const std::filesystem::path eps = ardix::testing::corpusDirectory() / "eps";
  if (!std::filesystem::exists(eps)) GTEST_SKIP() << "no shared corpus";
  VKImageInfo cmyk;
  ASSERT_EQ(VKReadEPSHeaderInfo(dataOf(fileBytes(eps / "pillow-pil_sample_cmyk.eps")).get(), &cmyk),
            0);
  EXPECT_EQ(cmyk.pixelWidth, 100);
  EXPECT_EQ(cmyk.pixelHeight, 100);
  EXPECT_DOUBLE_EQ(cmyk.horizontalResolution, 72);
  EXPECT_EQ(cmyk.colorMode, 4);
  EXPECT_EQ(cmyk.colorType, 88);
  EXPECT_EQ(cmyk.formatVersion, 3);

  // The embedded documents' boxes never replace the outer one.
  VKImageInfo rgb;
  ASSERT_EQ(VKReadEPSHeaderInfo(dataOf(fileBytes(eps / "exiftool-PostScript.eps")).get(), &rgb), 0);
  EXPECT_EQ(rgb.pixelWidth, 8);
  EXPECT_EQ(rgb.pixelHeight, 8);
  EXPECT_DOUBLE_EQ(rgb.horizontalResolution, 72);
  EXPECT_EQ(rgb.colorMode, 3);

  VKImageInfo illustrator;
  // This preset width must survive: the probe succeeds on the file and marks it as Illustrator's,
  // but finds no pixel size to write.
  illustrator.pixelWidth = 11;
  ASSERT_EQ(
      VKReadEPSHeaderInfo(dataOf(fileBytes(eps / "file-type-fixture2.eps")).get(), &illustrator),
      0);
  EXPECT_NE(illustrator.flags & kVKImageInfoIllustratorEPS, 0u);
  EXPECT_EQ(illustrator.pixelWidth, 11);

  const Bytes dos = fileBytes(eps / "pillow-illuCS6_preview.eps");
  ASSERT_GE(dos.size(), 8u);
  // Bytes 4 to 7 hold the PostScript section's offset, low byte first. At 32 the section does not
  // begin the file, so the probe has to follow the offset to find any comment.
  EXPECT_EQ(dos[4] | dos[5] << 8 | dos[6] << 16 | dos[7] << 24, 32);
  VKImageInfo preview;
  EXPECT_EQ(VKReadEPSHeaderInfo(dataOf(dos).get(), &preview), 0);
  EXPECT_NE(preview.flags & kVKImageInfoIllustratorEPS, 0u);
}

// Runs small hand-written headers through the probe. Resolution is pixels x 72 / box points: 288
// pixels across 144 points give 144, and a header without a box gets 72.
TEST(VKReadEPSHeaderInfo, HeaderCases) {
  struct Case {
    const char *what;
    std::string file;
    int32_t status, width, height;
    double xResolution, yResolution;
    // The fourth %ImageData number sets the mode: 3 gives 3, 4 gives 4, 2 gives 311, and 1 gives 1
    // at one bit or 2 at eight. The seventh sets the encoding: 1 gives 0, 2 gives 1, 7 gives 2, 9
    // gives -1, and 5 gives 3 with quality 3.
    int32_t colorMode, colorType, encoding, quality;
  } cases[] = {
      {"RGB at 144",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\n%ImageData: 288 144 8 3 0 1 1 \"x\"\n",
       0, 288, 144, 144, 144, 3, 86, 0, 0},
      {"both boxes: the plain one wins",
       "%!PS-Adobe-3.0 EPSF-3.0\r%%HiResBoundingBox: 0 0 72 72\r%%BoundingBox: 0 0 144 "
       "144\r%ImageData: 144 144 8 3 0 1 1\r",
       0, 144, 144, 72, 72, 3, 86, 0, 0},
      {"glued value", "%!PS-Adobe-3.0\n%%BoundingBox:0 0 36 36\n%ImageData: 72 72 8 4 0 1 5\n", 0,
       72, 72, 144, 144, 4, 88, 3, 3},
      {"bitmap", "%!PS-Adobe-3.0\n%ImageData: 10 10 1 1 0 1 2\n", 0, 10, 10, 72, 72, 1, 83, 1, 0},
      {"grey", "%!PS-Adobe-3.0\n%ImageData: 10 10 8 1 0 1 7\n", 0, 10, 10, 72, 72, 2, 84, 2, 0},
      {"Lab", "%!PS-Adobe-3.0\n%ImageData: 10 10 8 2 0 1 9\n", 0, 10, 10, 72, 72, 311, 87, -1, 0},
      {"stops at binary data", "%!PS-Adobe-3.0\n%%BeginBinary: 10\n%ImageData: 10 10 8 2 0 1 9\n",
       0, 0, 0, 72, 72, 0, 0, 0, 0},
      {"other four letters", "%!PS-Adobe-3.0 ABCD-3.0\n", -43, 0, 0, 0, 0, 0, 0, 0, 0},
      {"not PostScript", "GIF89a", -43, 0, 0, 0, 0, 0, 0, 0, 0},
      {"DOS offset past the end", std::string("\xC5\xD0\xD3\xC6\xFF\x00\x00\x00", 8), -43, 0, 0, 0,
       0, 0, 0, 0, 0},
  };
  for (const Case &test : cases) {
    // A new description for each case keeps one header's values out of the next; the refused
    // headers are expected to leave all the compared fields at zero.
    VKImageInfo info;
    ASSERT_EQ(VKReadEPSHeaderInfo(dataOf(test.file).get(), &info), test.status) << test.what;
    EXPECT_EQ(info.pixelWidth, test.width) << test.what;
    EXPECT_EQ(info.pixelHeight, test.height) << test.what;
    EXPECT_DOUBLE_EQ(info.horizontalResolution, test.xResolution) << test.what;
    EXPECT_DOUBLE_EQ(info.verticalResolution, test.yResolution) << test.what;
    EXPECT_EQ(info.colorMode, test.colorMode) << test.what;
    EXPECT_EQ(info.colorType, test.colorType) << test.what;
    EXPECT_EQ(info.imageDataEncoding, test.encoding) << test.what;
    EXPECT_EQ(info.imageDataQuality, test.quality) << test.what;
  }
  // A DOS header points at the PostScript section.
  std::string dos("\xC5\xD0\xD3\xC6\x0C\x00\x00\x00\x00\x00\x00\x00", 12);
  // The DOS header above is 12 bytes long and its offset field is 0x0C, so the section it points
  // at starts exactly where this text is appended.
  dos +=
      "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(R) 16.0\n%%BoundingBox: 0 0 10 10\n";
  // Both reads below share this object, so the second must actively remove the Illustrator flag
  // that the first one set.
  VKImageInfo info;
  EXPECT_EQ(VKReadEPSHeaderInfo(dataOf(dos).get(), &info), 0);
  EXPECT_NE(info.flags & kVKImageInfoIllustratorEPS, 0u);
  // A later image data comment clears the Illustrator mark.
  EXPECT_EQ(VKReadEPSHeaderInfo(dataOf(dos + "%ImageData: 10 10 8 3 0 1 1\n").get(), &info), 0);
  EXPECT_EQ(info.flags & kVKImageInfoIllustratorEPS, 0u);
  EXPECT_EQ(VKReadEPSHeaderInfo(nullptr, &info), -43);
}

// A profile with the given tags {signature, element}; elements follow the
// tag table in order.
Bytes profile(const std::vector<std::pair<std::string, Bytes>> &tags, uint32_t declaredCount = 0) {
  // The fixed ICC header takes 128 bytes. Apart from the signature at byte 36 it stays zero, which
  // is enough for the reader to accept it.
  Bytes bytes(128, 0);
  std::memcpy(bytes.data() + 36, "acsp", 4);
  // Zero means the true number of tags; any other value is written as it is, so a test can make
  // the count disagree with the table.
  put32(&bytes, declaredCount != 0 ? declaredCount : static_cast<uint32_t>(tags.size()));
  // Elements start after the header, the 4-byte count and 12 bytes for each tag: two tags put the
  // first element at 132 + 24 = 156.
  uint32_t offset = 132 + 12 * static_cast<uint32_t>(tags.size());
  Bytes elements;
  for (const auto &[signature, element] : tags) {
    // Signatures are copied without a length check, so each must have exactly four characters or
    // the later table entries shift.
    bytes.insert(bytes.end(), signature.begin(), signature.end());
    // Offsets count from the start of the profile, not from the end of the table, hence the base
    // added to what has been collected so far.
    put32(&bytes, offset + static_cast<uint32_t>(elements.size()));
    put32(&bytes, static_cast<uint32_t>(element.size()));
    elements.insert(elements.end(), element.begin(), element.end());
  }
  bytes.insert(bytes.end(), elements.begin(), elements.end());
  return bytes;
}

TEST(VKICCProfileDescription, VersionTwoAndMultilingualDescriptions) {
  std::string description;
  const char *sRGB = "/usr/share/color/icc/sRGB.icc";
  // The installed profile is compared only where both it and exiftool exist; the built profiles
  // further down are tested on every machine.
  if (std::filesystem::exists(sRGB) && std::system("exiftool -ver >/dev/null 2>&1") == 0) {
    const Bytes bytes = fileBytes(sRGB);
    EXPECT_EQ(
        VKICCProfileDescription(bytes.data(), static_cast<int64_t>(bytes.size()), &description), 1);
    std::string expected =
        ardix::testing::toolOutput(std::string("exiftool -s -s -s -ProfileDescription ") + sRGB);
    // The tool ends its output with a line break that is not part of the description.
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
      expected.pop_back();
    EXPECT_EQ(description, expected);
    EXPECT_FALSE(description.empty());
  }
  // A multilingual element: type, four reserved bytes, record count, record size, then for each
  // record its language and country, text length in bytes and text offset.
  Bytes mluc = {'m', 'l', 'u', 'c', 0, 0, 0, 0};
  put32(&mluc, 1);
  put32(&mluc, 12);
  mluc.insert(mluc.end(), {'e', 'n', 'U', 'S'});
  const std::u16string words = u"Caf\u00e9 \u6f22";
  put32(&mluc, static_cast<uint32_t>(words.size() * 2));
  // The offset counts from the start of the element: 8 bytes of type and reserve, 8 of count and
  // record size and one 12-byte record make 28.
  put32(&mluc, 28);
  // The text is UTF-16 with the high byte first; its six units take 12 bytes, and the reader has
  // to turn them into UTF-8.
  for (char16_t unit : words) put16(&mluc, unit);
  // The description is the second tag, so the reader must search the table instead of taking its
  // first entry.
  Bytes written = profile({{"cprt", {'t', 'e', 'x', 't'}}, {"desc", mluc}});
  EXPECT_EQ(
      VKICCProfileDescription(written.data(), static_cast<int64_t>(written.size()), &description),
      1);
  EXPECT_EQ(description, "Caf\xC3\xA9 \xE6\xBC\xA2");

  // The same profile now declares 101 tags and is refused. The string still holds the previous
  // result, so the empty text afterwards shows that the reader clears it.
  Bytes tooMany = profile({{"desc", mluc}}, 101);
  EXPECT_EQ(
      VKICCProfileDescription(tooMany.data(), static_cast<int64_t>(tooMany.size()), &description),
      0);
  EXPECT_EQ(description, "");
  // A well-formed profile with no description still returns 1 with an empty text; 0 is kept for
  // data not accepted as a profile.
  Bytes noDesc = profile({{"cprt", {'t', 'e', 'x', 't'}}});
  EXPECT_EQ(
      VKICCProfileDescription(noDesc.data(), static_cast<int64_t>(noDesc.size()), &description), 1);
  EXPECT_EQ(description, "");
  // An element offset or text length past the end stays inside the bytes.
  Bytes cut = profile({{"desc", mluc}});
  // This removes the last two UTF-16 units while the record still declares 12 bytes. Only the
  // return value is checked, not how much text remains.
  cut.resize(cut.size() - 4);
  EXPECT_EQ(VKICCProfileDescription(cut.data(), static_cast<int64_t>(cut.size()), &description), 1);
  // Zeros alone are long enough for a header but lack the signature at byte 36.
  Bytes notProfile(200, 0);
  EXPECT_EQ(VKICCProfileDescription(notProfile.data(), 200, &description), 0);
}

// A stored property list: count, then {tag, length, type, value}.
class PropertyList {
 public:
  void add(uint32_t tag, const Bytes &value) {
    // Four bytes of tag, four of length and one of type, which stays 0. Tag and length are copied
    // in the machine's own byte order, unlike the profile's numbers.
    Bytes entry(9);
    std::memcpy(entry.data(), &tag, 4);
    const int32_t length = static_cast<int32_t>(value.size());
    std::memcpy(entry.data() + 4, &length, 4);
    entries_.insert(entries_.end(), entry.begin(), entry.end());
    entries_.insert(entries_.end(), value.begin(), value.end());
    ++count_;
  }
  void addInt(uint32_t tag, int32_t value) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    add(tag, bytes);
  }
  void addText(uint32_t tag, const std::string &text) {
    add(tag, Bytes(text.begin(), text.end() + 1));
  }
  // Puts the count before the entries in a new buffer on each call, so a test can damage the
  // returned bytes without changing the list.
  VKRef<VKData> data() const {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &count_, 4);
    bytes.insert(bytes.end(), entries_.begin(), entries_.end());
    return dataOf(bytes);
  }

 private:
  int32_t count_ = 0;
  Bytes entries_;
};

// Fills one list with every kind of property the test looks at, then reuses the same description
// for smaller and damaged lists to see that old values do not linger.
TEST(VKImageInfoFromTaggedProperties, FillsTheDescription) {
  PropertyList list;
  list.addInt(100, 640);
  list.addInt(101, 480);
  list.addInt(102, 8);
  list.addInt(103, 8);                    // Lab
  // The value is 16.16 fixed point: the high half is 300 and the low half 32768 / 65536, or one
  // half.
  list.addInt(108, 300 * 65536 + 32768);  // 300.5 rounds to 301
  list.addInt(110, 6);                    // low bits 2
  // Eight bytes of value are expected to come out as a count of 2.
  list.add(134, {1, 0, 0, 0, 3, 0, 0, 0});
  list.add(137, {1});
  list.addText(0x17000132, "2019:04:02 10:20:30");
  list.addText(0x17000131, "Writer 1.0");
  // An 8BIM block inside the property: signature, 16-bit number, an empty name padded to two
  // bytes, 32-bit length and data, with the high byte first although the surrounding list uses
  // machine order.
  Bytes resources = {'8', 'B', 'I', 'M'};
  put16(&resources, 1006);
  resources.insert(resources.end(), {0, 0});
  // Two names with their length bytes take 6 + 5 = 11 bytes, and the closing zero makes 12. That
  // zero must not count as a third name.
  put32(&resources, 12);
  resources.insert(resources.end(), {5, 'A', 'l', 'p', 'h', 'a', 4, 'S', 'p', 'o', 't', 0});
  resources.insert(resources.end(), {'8', 'B', 'I', 'M'});
  put16(&resources, 2999);
  resources.insert(resources.end(), {0, 0});
  // The length covers the length byte and the four letters. The zero after them pads the data to
  // an even size and is not counted, so the walk has to step over it to find the next signature.
  put32(&resources, 5);
  resources.insert(resources.end(), {4, 'C', 'l', 'i', 'p', 0});
  resources.insert(resources.end(), {'8', 'B', 'I', 'M'});
  put16(&resources, 1014);
  resources.insert(resources.end(), {0, 0});
  put32(&resources, 4000);  // longer than the list: the walk ends
  list.add(128, resources);

  VKImageInfo info;
  // A leftover width that the list's 640 has to replace.
  info.pixelWidth = 5;
  VKImageInfoFromTaggedProperties(list.data().get(), &info);
  EXPECT_EQ(info.valid, 1);
  EXPECT_EQ(info.pixelWidth, 640);
  EXPECT_EQ(info.pixelHeight, 480);
  EXPECT_EQ(info.colorMode, 311);
  EXPECT_DOUBLE_EQ(info.horizontalResolution, 301);
  EXPECT_EQ((info.flags >> kVKImageInfoPlanarShift) & 3u, 2u);
  EXPECT_EQ(info.property134Count, 2);
  EXPECT_NE(info.flags & kVKImageInfoChannelInformation, 0u);
  EXPECT_NE(info.flags & kVKImageInfoTaggedProperty137, 0u);
  EXPECT_EQ(info.flags & kVKImageInfoDuotone, 0u);
  // The stored date has colons and a space; the description holds it with dashes and a T between
  // date and time.
  EXPECT_EQ(text(VKImageInfoText(&info, kVKImageInfoDateTime)), "2019-04-02T10:20:30");
  EXPECT_EQ(VKImageInfoText(&info, kVKImageInfoWriterName), nullptr);  // begins with a non-digit
  EXPECT_EQ(text(VKImageInfoText(&info, kVKImageInfoClippingPathName)), "Clip");
  EXPECT_EQ(info.alphaNameCount, 2);
  const auto *names = dynamic_cast<const VKArray *>(info.members[kVKImageInfoAlphaNames].get());
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(text(dynamic_cast<const VKString *>(names->objectAtIndex(1))), "Spot");

  PropertyList bitmap;
  // Mode 2 with a depth of one bit gives colour mode 1. The mode is stored before the depth here,
  // the reverse of the first list, so the result must not depend on their order.
  bitmap.addInt(103, 2);
  bitmap.addInt(102, 1);
  bitmap.addInt(100, 7);
  VKImageInfoFromTaggedProperties(bitmap.data().get(), &info);
  EXPECT_EQ(info.colorMode, 1);
  EXPECT_EQ(info.pixelWidth, 7);
  // The earlier list left 480 here and this one has no height, so the description must be reset
  // before it is filled.
  EXPECT_EQ(info.pixelHeight, 0);

  // A negative length ends the walk; a length past the end is the end.
  PropertyList cut;
  cut.addInt(100, 9);
  VKRef<VKData> data = cut.data();
  // The count now claims three entries although the list holds one.
  const int32_t many = 3;
  std::memcpy(data->bytes(), &many, 4);
  const int32_t tooLong = 1000;
  // Byte 8 is the first entry's length, after the 4-byte count and the 4-byte tag. It claims 1000
  // bytes where 4 follow, so the width of 9 must not be taken.
  std::memcpy(data->bytes() + 8, &tooLong, 4);
  VKImageInfoFromTaggedProperties(data.get(), &info);
  EXPECT_EQ(info.pixelWidth, 0);
  VKImageInfoFromTaggedProperties(nullptr, &info);
  EXPECT_EQ(info.valid, 1);
}

TEST(VKReadImageHeaderInfo, CorpusRasterFilesAgreeWithIdentify) {
  const std::filesystem::path corpus = ardix::testing::corpusDirectory();
  if (!std::filesystem::exists(corpus / "png")) GTEST_SKIP() << "no shared corpus";
  if (std::system("identify -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "identify missing";
  int checked = 0;
  for (const char *folder : {"png", "gif", "bmp", "tiff"}) {
    for (const auto &entry : std::filesystem::directory_iterator(corpus / folder)) {
      const std::string path = entry.path().string();
      // The [0] asks for the first frame alone; an animated GIF or a TIFF of several pages would
      // otherwise print one size for each.
      std::istringstream size(
          ardix::testing::toolOutput("identify -format '%w %h\\n' '" + path + "[0]'"));
      int width = 0, height = 0;
      // A file that identify cannot measure gives no numbers and is passed over, as there is
      // nothing to compare it with.
      if (!(size >> width >> height)) continue;
      VKImageInfo info;
      const uint32_t type = VKFileTypeFromPath(path.c_str());
      ASSERT_TRUE(VKReadImageHeaderInfo(dataOf(fileBytes(entry.path())).get(), &info, type))
          << path;
      EXPECT_EQ(info.pixelWidth, width) << path;
      EXPECT_EQ(info.pixelHeight, height) << path;
      EXPECT_EQ(info.valid, 1) << path;
      ++checked;
    }
  }
  // Without this, empty folders or a tool that failed on every file would let the test pass with
  // nothing compared.
  EXPECT_GT(checked, 10);
  VKImageInfo info;
  EXPECT_FALSE(VKReadImageHeaderInfo(nullptr, &info, VKFileTypeCode("TIFF")));
  EXPECT_FALSE(
      VKReadImageHeaderInfo(dataOf(std::string("x")).get(), &info, VKFileTypeCode("WEBP")));
}

// Headers read where the bytes are (TIFF, JPEG) or from a copy (the
// others) describe a file as its data does, whole or cut short.
TEST(VKReadImageHeaderInfo, BytesReadAsTheirData) {
  const std::filesystem::path corpus = ardix::testing::corpusDirectory();
  if (!std::filesystem::exists(corpus / "tiff")) GTEST_SKIP() << "no shared corpus";
  int checked = 0;
  for (const char *folder : {"tiff", "jpeg", "mpo", "png"}) {
    for (const auto &entry : std::filesystem::directory_iterator(corpus / folder)) {
      const std::string path = entry.path().string();
      const uint32_t type = VKFileTypeFromPath(path.c_str());
      const std::vector<uint8_t> whole = fileBytes(entry.path());
      // The whole file, its first half and its first 40 bytes; the last two can end inside a
      // header or a table.
      for (const size_t length : {whole.size(), whole.size() / 2, size_t{40}}) {
        SCOPED_TRACE(path + " " + std::to_string(length));
        // Files shorter than 40 bytes are taken whole, which keeps the end iterator inside the
        // vector.
        const std::vector<uint8_t> bytes(whole.begin(),
                                         whole.begin() + std::min(length, whole.size()));
        if (bytes.empty()) continue;
        VKImageInfo fromData;
        VKImageInfo fromBytes;
        const bool readData = VKReadImageHeaderInfo(dataOf(bytes).get(), &fromData, type);
        const bool readBytes = VKReadImageHeaderInfo(
            bytes.data(), static_cast<int64_t>(bytes.size()), &fromBytes, type);
        // Both overloads may refuse a shortened file; what must hold is that they agree, and the
        // fields are compared either way.
        ASSERT_EQ(readBytes, readData);
        EXPECT_EQ(fromBytes.fileType, fromData.fileType);
        EXPECT_EQ(fromBytes.valid, fromData.valid);
        EXPECT_EQ(fromBytes.pixelWidth, fromData.pixelWidth);
        EXPECT_EQ(fromBytes.pixelHeight, fromData.pixelHeight);
        EXPECT_EQ(fromBytes.bitsPerChannel, fromData.bitsPerChannel);
        EXPECT_EQ(fromBytes.channelCount, fromData.channelCount);
        EXPECT_EQ(fromBytes.colorMode, fromData.colorMode);
        EXPECT_EQ(fromBytes.horizontalResolution, fromData.horizontalResolution);
        EXPECT_EQ(fromBytes.verticalResolution, fromData.verticalResolution);
        EXPECT_EQ(fromBytes.flags, fromData.flags);
        EXPECT_EQ(fromBytes.hasAlpha, fromData.hasAlpha);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 10);
  VKImageInfo info;
  // Null bytes are refused even when the length claims there are ten.
  EXPECT_FALSE(VKReadImageHeaderInfo(nullptr, 10, &info, VKFileTypeCode("TIFF")));
  const uint8_t junk[] = {'x', 'y'};
  EXPECT_FALSE(VKReadImageHeaderInfo(junk, 2, &info, VKFileTypeCode("TIFF")));
}

// JPEG 2000 files and codestreams give their size from their headers,
// decode to the same size, and damaged copies end without reading past them.
TEST(VKReadImageHeaderInfo, JPEG2000FilesAndCodestreams) {
  const std::filesystem::path corpus = ardix::testing::corpusDirectory();
  if (!std::filesystem::exists(corpus / "jp2")) GTEST_SKIP() << "no shared corpus";
  const struct {
    const char *file;
    int32_t width, height, channels;
  } cases[] = {
      {"jp2/file-type-fixture.jp2", 92, 125, 3},
      {"jp2/pillow-test-card-lossy-tiled.jp2", 640, 480, 3},
      {"jp2/pillow-balloon.jpf", 2717, 3701, 3},
      {"jp2/pillow-16bit.cropped.j2k", 64, 64, 1},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.file);
    const std::vector<uint8_t> bytes = fileBytes(corpus / row.file);
    VKImageInfo info;
    ASSERT_TRUE(VKReadImageHeaderInfo(dataOf(bytes).get(), &info, VKFileTypeCode("JP2\0")));
    EXPECT_EQ(info.pixelWidth, row.width);
    EXPECT_EQ(info.pixelHeight, row.height);
    EXPECT_EQ(info.channelCount, row.channels);
    EXPECT_GT(info.horizontalResolution, 0);
    // Only images under a million pixels are decoded as well. 640 x 480 is 307200 and qualifies;
    // 2717 x 3701 is over ten million and is only probed.
    if (row.width * row.height < 1000000) {
      ardix::platform::BitmapImage bitmap;
      ASSERT_TRUE(VKDecodeJPEG2000(bytes.data(), bytes.size(), &bitmap));
      EXPECT_EQ(bitmap.width, row.width);
      EXPECT_EQ(bitmap.height, row.height);
    }
    // The cuts fall within the first bytes and a third of the way in. Each file must have at least
    // 40 bytes, since the iterators below are not clamped.
    for (size_t cut : {size_t{3}, size_t{12}, size_t{40}, bytes.size() / 3}) {
      std::vector<uint8_t> truncated(bytes.begin(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      VKImageInfo damaged;
      // The result is ignored here and in the decode below: a damaged copy may or may not be read,
      // as long as both calls return.
      VKReadImageHeaderInfo(dataOf(truncated).get(), &damaged, VKFileTypeCode("JP2\0"));
      ardix::platform::BitmapImage bitmap;
      VKDecodeJPEG2000(truncated.data(), truncated.size(), &bitmap);
    }
  }
  // JPEG data under a JPEG 2000 name still reads as JPEG.
  const std::vector<uint8_t> jpeg = fileBytes(corpus / "jpeg" / "pillow-flower.jpg");
  VKImageInfo info;
  // The type passed in is only a hint; the data's own signature decides which reader is used.
  ASSERT_TRUE(VKReadImageHeaderInfo(dataOf(jpeg).get(), &info, VKFileTypeCode("JP2\0")));
  EXPECT_EQ(info.pixelWidth, 480);
}

TEST(VKReadLinkedImageInfo, HostileLinksAreRefusedBeforeAnyRead) {
  TemporaryFolder folder;
  const std::filesystem::path fifo = folder.path() / "pipe.jpg";
  // Opening a pipe that nobody writes to would block, so a reader that opened it before checking
  // would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path directory = folder.path() / "folder.png";
  std::filesystem::create_directory(directory);
  const std::filesystem::path large = folder.path() / "large.eps";
  // The header is valid and the 4000 spaces only push the file over the 1000-byte limit set below,
  // so size is the sole ground for refusing it; the same file is read later under the usual limit.
  std::ofstream(large) << "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 10 10 8 3 0 1 1\n"
                       << std::string(4000, ' ');
  const std::filesystem::path textFile = folder.path() / "notes.jpg";
  std::ofstream(textFile) << "just some text, not an image";
  const std::filesystem::path pcx = folder.path() / "picture.pcx";
  std::ofstream(pcx) << "PCX";
  const std::filesystem::path psd = folder.path() / "layers.psd";
  std::ofstream(psd) << "8BPS";

  auto picture = [](const std::string &path) {
    VKPicBoxRec record;
    record.file.location = VKRef<VKString>::adopt(new VKString(path.c_str()));
    return record;
  };
  // The limit is process-wide, so it is saved here and put back after the loop. The loop uses
  // EXPECT, which does not return, so the restoring line is always reached.
  const int64_t limit = VKLinkedFileSizeLimit();
  VKSetLinkedFileSizeLimit(1000);
  for (const std::string &path : {fifo.string(), std::string("/dev/zero"), directory.string(),
                                  large.string(), textFile.string(), pcx.string(), psd.string(),
                                  std::string("/no/such/file.jpg"), std::string()}) {
    VKPicBoxRec record = picture(path);
    EXPECT_FALSE(VKReadLinkedImageInfo(nullptr, &record, true)) << path;
    EXPECT_FALSE(record.imageData) << path;
  }
  VKSetLinkedFileSizeLimit(limit);

  // A readable EPS probes, sets the bounds and keeps its bytes on request;
  // probing turned off reads nothing.
  VKPicBoxRec eps = picture("file:" + large.string());
  ASSERT_TRUE(VKReadLinkedImageInfo(nullptr, &eps, true));
  EXPECT_TRUE(eps.imageData);
  EXPECT_EQ(eps.imageInfo.pixelWidth, 10);
  // With no bounding box the resolution is 72, so 10 pixels span 10 points.
  EXPECT_DOUBLE_EQ(eps.contentBounds.right, 10);
  // This switch is process-wide too and must be turned on again, or later tests in the same
  // program would read no links.
  VKSetLinkProbingEnabled(false);
  VKPicBoxRec off = picture(large.string());
  EXPECT_FALSE(VKReadLinkedImageInfo(nullptr, &off, true));
  VKSetLinkProbingEnabled(true);
}

// A relative link is read from the document's folder: a readable image of
// that name in the working directory (a decoy) is neither probed nor kept.
TEST(VKReadLinkedImageInfo, RelativeLinksAreReadFromTheDocumentsFolder) {
  TemporaryFolder folder;
  const std::filesystem::path work = folder.path() / "work";
  const std::filesystem::path job = folder.path() / "job";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(job);
  // The two files of the same name differ in size, so a width of 10 would reveal the decoy and 20
  // the document's own file.
  std::ofstream(work / "art.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 10 10 8 3 0 1 1\n";
  std::ofstream(work / "far.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 10 10 8 3 0 1 1\n";
  std::ofstream(job / "art.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 20 20 8 3 0 1 1\n";
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is restored at the end, before the
  // temporary folder that contains it is deleted.
  std::filesystem::current_path(work);
  auto documentPath =
      VKRef<VKFilePath>::adopt(new VKFilePath((job / "doc.qxp").string(), false, false));
  VKDocumentDataRec document;
  // The document file itself is never created; its path only supplies the folder that relative
  // links start from.
  document.sourcePath = documentPath.get();
  struct Case {
    const char *location;
    VKDocumentDataRec *rec;
    int32_t width;  // 0: nothing read
  };
  // far.eps exists only in the working directory, and the last case has no document to give a
  // folder, so neither may be read.
  const Case cases[] = {
      {"art.eps", &document, 20},
      {"file:art.eps", &document, 20},
      {"far.eps", &document, 0},
      {"art.eps", nullptr, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.location);
    VKPicBoxRec picture;
    picture.file.location = VKRef<VKString>::adopt(new VKString(test.location));
    EXPECT_EQ(VKReadLinkedImageInfo(test.rec, &picture, true), test.width != 0);
    EXPECT_EQ(static_cast<bool>(picture.imageData), test.width != 0);
    EXPECT_EQ(picture.imageInfo.pixelWidth, test.width);
  }
  std::filesystem::current_path(previous);
}

// Colons and backslashes both become slashes, with the volumes prefix in front: C:\Images gives
// C//Images, since the colon and the backslash after it each turn into one.
TEST(VKLinkPathToFileURL, StoredPathsBecomeVolumeURLs) {
  struct Case {
    const char *stored, *url;
  } cases[] = {
      {"Disk:Folder:a.tif", "file:/Volumes/Disk/Folder/a.tif"},
      {"file:/Volumes/Disk/a.tif", "file:/Volumes/Disk/a.tif"},
      {"FILE:/volumes/Disk/a.tif", "file:/Volumes/Disk/a.tif"},
      {"C:\\Images\\a.tif", "file:/Volumes/C//Images/a.tif"},
      {"\\\\server\\share\\a.tif", "file:/Volumes///server/share/a.tif"},
      {"file:Disk/a.tif", "file:/Volumes/Disk/a.tif"},
      // A volume path without the scheme keeps its slashes.
      {"/Volumes/Disk/Folder/a.tif", "file:/Volumes/Disk/Folder/a.tif"},
  };
  for (const Case &test : cases) {
    auto path = VKRef<VKString>::adopt(new VKString(test.stored));
    // The string is rewritten in place, so the case compares the same object afterwards.
    VKLinkPathToFileURL(path.get());
    EXPECT_EQ(text(path.get()), test.url) << test.stored;
  }
}

TEST(VKSetPictureLinkInfo, RelinksAndPlacesTheFoundFile) {
  const std::filesystem::path png = ardix::testing::corpusDirectory() / "png/pillow-hopper.png";
  if (!std::filesystem::exists(png)) GTEST_SKIP() << "no shared corpus";
  // The record used below belongs to this document, which therefore has to stay referenced until
  // the test ends.
  auto document = VKRef<ardix::testing::ImageTestDocument>::adopt(
      new ardix::testing::ImageTestDocument(nullptr, kVKDocumentTypePDF));
  VKDocumentDataRec *rec = document->dataRec;
  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(rec));
  VKSetPictureLinkInfo(rec, item.get());  // no picture: nothing
  EXPECT_FALSE(item->record.graphicContent);
  item->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKPicBoxRec &picture = item->record.graphicContent->record;
  picture.file.location = VKRef<VKString>::adopt(new VKString(png.c_str()));
  VKSetPictureLinkInfo(rec, item.get());  // not found: nothing
  EXPECT_FALSE(picture.link);
  // Bit 0 marks the file as found; the same call did nothing without it and now makes the link.
  picture.flags |= 1;
  VKSetPictureLinkInfo(rec, item.get());
  ASSERT_TRUE(picture.link);
  EXPECT_EQ(picture.fileSize, static_cast<int64_t>(std::filesystem::file_size(png)));
  // The picture's value is the link's creation time, stored unsigned.
  EXPECT_EQ(picture.value, static_cast<uint64_t>(picture.link->record.times[kVKLinkCreationTime]));
  EXPECT_EQ(picture.imageInfo.pixelWidth, 128);
  EXPECT_TRUE(picture.imageData);
}

}  // namespace
