// JPEG marker segments and XMP packets.

#include "engine/images/VKJPEGHeader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKBase64.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/model/VKFileTypes.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector rather than an error, so the reader under test
// then fails on it, not this helper.
Bytes fileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reference made by new passes to the returned VKRef, so the data is released when the last
// reference goes. Callers that pass a temporary result rely on it living until their whole
// expression ends.
VKRef<VKData> dataOf(const Bytes &bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// JPEG stores numbers high byte first. 40000 is 0x9C40 and goes out as 0x9C, 0x40; bits above the
// low sixteen are dropped.
void put16(Bytes *bytes, uint32_t value) {
  bytes->push_back(static_cast<uint8_t>(value >> 8));
  bytes->push_back(static_cast<uint8_t>(value));
}
// Photoshop resources and JUMBF boxes use the same high-byte-first order, so the upper half goes
// out first.
void put32(Bytes *bytes, uint32_t value) {
  put16(bytes, value >> 16);
  put16(bytes, value & 0xFFFF);
}

// A marker segment whose length counts its payload.
Bytes segment(uint32_t marker, const Bytes &payload) {
  Bytes bytes;
  put16(&bytes, marker);
  // The length field counts its own two bytes but not the marker. A three-component frame has a
  // 15-byte payload, so 17 is written; a payload above 65533 bytes would not fit the field.
  put16(&bytes, static_cast<uint32_t>(payload.size() + 2));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Builds the payload of a start-of-frame segment: sample precision, then height before width, then
// the component count. The parameters follow that order too, so frame(8, 10, 40000, 3) is 40000
// wide and 10 high.
Bytes frame(uint8_t bits, uint32_t height, uint32_t width, uint8_t components) {
  Bytes payload = {bits};
  put16(&payload, height);
  put16(&payload, width);
  payload.push_back(components);
  // Each component takes three bytes: its id counted from 1, sampling factors of 1 by 1, and
  // quantization table 0.
  for (uint8_t i = 0; i < components; ++i)
    payload.insert(payload.end(), {static_cast<uint8_t>(i + 1), 0x11, 0});
  return payload;
}

// Builds a JFIF APP0 payload of 14 bytes: the zero-terminated identifier, version 1.02, the
// density and an empty 0 x 0 thumbnail. With units 0 the density is only an aspect ratio, 1 means
// per inch and 2 per centimetre.
Bytes jfif(uint8_t units, uint32_t x, uint32_t y) {
  Bytes payload = {'J', 'F', 'I', 'F', 0, 1, 2, units};
  put16(&payload, x);
  put16(&payload, y);
  payload.insert(payload.end(), {0, 0});
  return payload;
}

// Joins finished segments behind the start-of-image marker in the order given, which matters where
// a later segment overrides an earlier one.
Bytes jpeg(const std::vector<Bytes> &segments, bool withScan = true) {
  Bytes bytes = {0xFF, 0xD8};
  for (const Bytes &s : segments) bytes.insert(bytes.end(), s.begin(), s.end());
  if (withScan) {
    // The scan makes a 14-byte tail: 10 bytes of segment, two bytes standing for coded data, and
    // the end-of-image marker. The truncated case below depends on this size.
    Bytes scan = segment(0xFFDA, {1, 1, 0, 0, 63, 0});
    bytes.insert(bytes.end(), scan.begin(), scan.end());
    bytes.insert(bytes.end(), {0x12, 0x34, 0xFF, 0xD9});
  }
  return bytes;
}

// A JUMBF description box in an APP11 segment, labelled as given.
Bytes jumbf(const char *label) {
  Bytes payload = {'J', 'P', 0, 1, 0, 0, 0, 1};
  put32(&payload, 40);
  payload.insert(payload.end(), {'j', 'u', 'm', 'b'});
  // The inner box's 28 bytes are its length and type fields (8), the label (4) and the 16 zero
  // bytes that the resize adds.
  put32(&payload, 28);
  payload.insert(payload.end(), {'j', 'u', 'm', 'd'});
  // Four characters are copied without a terminator, so a label must have at least four.
  payload.insert(payload.end(), label, label + 4);
  payload.resize(payload.size() + 16, 0);
  return payload;
}

// Builds an APP13 payload with one Photoshop resource, number 1005, which holds the resolution.
// declaredExtra makes the resource claim more bytes than follow it, to test the reader's bounds.
Bytes photoshopResolution(uint32_t dpi, uint32_t declaredExtra) {
  Bytes payload;
  const char id[] = "Photoshop 3.0";
  // sizeof counts the terminating zero, which belongs to the identifier in the segment.
  payload.insert(payload.end(), id, id + sizeof id);
  payload.insert(payload.end(), {'8', 'B', 'I', 'M'});
  put16(&payload, 1005);
  // An empty Pascal string, a zero length byte padded to an even size, serves as the resource's
  // name.
  payload.insert(payload.end(), {0, 0});
  // Sixteen bytes really follow: two groups of a four-byte resolution and two two-byte unit
  // fields.
  put32(&payload, 16 + declaredExtra);
  // Resolutions are 16.16 fixed point, so 200 dpi is written as 0x00C80000.
  put32(&payload, dpi << 16);
  put16(&payload, 1);
  put16(&payload, 1);
  put32(&payload, dpi << 16);
  put16(&payload, 1);
  put16(&payload, 1);
  return payload;
}

int32_t readJPEG(const Bytes &bytes, VKImageInfo *info) {
  return VKReadJPEGHeaderInfo(dataOf(bytes).get(), info);
}

// Compares the header reader with exiftool on real files, including multi-picture and stereo ones
// whose type comes from the path. It skips when the corpus or the tool is missing, so a pass needs
// both.
TEST(VKReadJPEGHeaderInfo, CorpusFilesAgreeWithExiftool) {
  const std::filesystem::path corpus = ardix::testing::corpusDirectory();
  if (!std::filesystem::exists(corpus / "jpeg")) GTEST_SKIP() << "no shared corpus";
  if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool missing";
  for (const char *name : {"jpeg/exiftool-ExifTool.jpg", "jpeg/pillow-flower.jpg",
                           "jpeg/pillow-hopper.jpg", "jpeg/pillow-hopper_orientation_6.jpg",
                           "mpo/pillow-sugarshack.mpo", "mpo/exiftool-ExifTool.jps"}) {
    const std::filesystem::path file = corpus / name;
    // Three -s options print bare values, one per line in the order asked, and -n keeps them
    // numeric. The File: prefix takes them from the JPEG's own structure, not from EXIF tags that
    // may disagree.
    std::istringstream tool(
        ardix::testing::toolOutput("exiftool -s -s -s -n -File:ImageWidth -File:ImageHeight "
                                   "-File:BitsPerSample -File:ColorComponents '" +
                                   file.string() + "'"));
    // If the tool prints nothing these stay 0, and the comparisons below fail instead of reading
    // unset values.
    int width = 0, height = 0, bits = 0, components = 0;
    tool >> width >> height >> bits >> components;
    VKImageInfo info;
    const uint32_t type = VKFileTypeFromPath(file.c_str());
    ASSERT_TRUE(VKReadImageHeaderInfo(dataOf(fileBytes(file)).get(), &info, type)) << name;
    EXPECT_EQ(info.fileType, type);
    EXPECT_EQ(info.pixelWidth, width) << name;
    EXPECT_EQ(info.pixelHeight, height) << name;
    EXPECT_EQ(info.bitsPerChannel, bits) << name;
    EXPECT_EQ(info.channelCount, components) << name;
    EXPECT_EQ(info.colorMode, 3) << name;
    EXPECT_EQ(info.colorType, 86) << name;
  }
}

// Checks which segment decides the resolution, and that the profile name and the "Adobe" segment
// reach the info record.
TEST(VKReadJPEGHeaderInfo, CorpusResolutionsProfileAndAdobeSegment) {
  const std::filesystem::path corpus = ardix::testing::corpusDirectory();
  if (!std::filesystem::exists(corpus / "jpeg")) GTEST_SKIP() << "no shared corpus";
  struct Case {
    const char *name;
    double resolution;
  } cases[] = {
      {"jpeg/pillow-hopper.jpg", 96},
      {"jpeg/pillow-hopper_orientation_6.jpg", 72},  // units 0, density 1:1
      {"jpeg/exiftool-ExifTool.jpg", 72},            // the Photoshop segment follows a 144-dpi JFIF
  };
  for (const Case &test : cases) {
    VKImageInfo info;
    ASSERT_EQ(readJPEG(fileBytes(corpus / test.name), &info), 0);
    EXPECT_DOUBLE_EQ(info.horizontalResolution, test.resolution) << test.name;
    EXPECT_DOUBLE_EQ(info.verticalResolution, test.resolution) << test.name;
  }
  VKImageInfo info;
  ASSERT_EQ(readJPEG(fileBytes(corpus / "jpeg/exiftool-ExifTool.jpg"), &info), 0);
  // The assertion stops the test before the next check would call cString on a null text.
  ASSERT_NE(VKImageInfoText(&info, kVKImageInfoProfileDescriptionText), nullptr);
  EXPECT_STREQ(VKImageInfoText(&info, kVKImageInfoProfileDescriptionText)->cString(),
               "Adobe RGB (1998)");
  EXPECT_NE(info.flags & kVKImageInfoProfileDescription, 0u);
  EXPECT_EQ(info.app14Version, 100);
  EXPECT_EQ(info.app14Flags0, 0);
  EXPECT_EQ(info.app14Flags1, 0);
  EXPECT_EQ(info.app14Transform, 1);
  EXPECT_EQ(info.formatVersion, 0x101);
  // Its XMP packet is UTF-16 and has no CreateDate; its APP11 box is "cacb".
  EXPECT_EQ(info.xmpCreated, 0u);
  EXPECT_EQ(info.xmpModified, 0u);
  EXPECT_EQ(info.flags & kVKImageInfoContentCredentials, 0u);
}

// Lets ImageMagick write a file with its density per centimetre and a progressive one, covering
// what the hand-made segments don't.
TEST(VKReadJPEGHeaderInfo, ImageMagickDensityAndProgressiveFrames) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick missing";
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ardix-jpeg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string centimetres = (folder / "cm.jpg").string();
  const std::string progressive = (folder / "progressive.jpg").string();
  ASSERT_EQ(std::system(("convert -size 30x20 xc:red -density 118 -units PixelsPerCentimeter '" +
                         centimetres + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  // The interlace option makes a progressive file, whose size sits in a different start-of-frame
  // marker than a baseline file's. Unequal sides would expose swapped width and height.
  ASSERT_EQ(std::system(("convert -size 33x21 gradient: -interlace JPEG '" + progressive +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  VKImageInfo info;
  ASSERT_EQ(readJPEG(fileBytes(centimetres), &info), 0);
  // 118 per centimetre times 2.54 is 299.72 per inch; the tolerance allows for rounding in the
  // product.
  EXPECT_NEAR(info.horizontalResolution, 299.72, 1e-9);
  EXPECT_NEAR(info.verticalResolution, 299.72, 1e-9);
  VKImageInfo interlaced;
  ASSERT_EQ(readJPEG(fileBytes(progressive), &interlaced), 0);
  EXPECT_EQ(interlaced.pixelWidth, 33);
  EXPECT_EQ(interlaced.pixelHeight, 21);
  std::filesystem::remove_all(folder);
}

// Runs built files through the reader, each with one oddity. Every case must return 0, even a
// broken one; what differs is how much of the info was filled in.
TEST(VKReadJPEGHeaderInfo, WrittenSegments) {
  struct Case {
    const char *what;
    Bytes bytes;
    int32_t width, height, channels;
    // 72 is expected wherever no segment gives a usable density.
    double resolution;
    bool credentials;
  };
  // A segment length below 2 can't even cover its own field. The walk must stop there, so the
  // start-of-frame marker behind it is not taken as one and the size stays 0.
  Bytes zeroLength = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0};
  Bytes oneLength = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0};
  Bytes truncated =
      jpeg({segment(0xFFE0, jfif(1, 300, 300)), segment(0xFFC0, frame(8, 50, 60, 3))});
  // Nine of the 14 tail bytes go, leaving the scan marker, its length and one payload byte. Size
  // and density stand before the cut and must survive.
  truncated.resize(truncated.size() - 9);  // into the scan header
  // A few rows guard particular mistakes. 40000 would turn into -25536 in a signed 16-bit field.
  // The oversized Photoshop block claims 4016 bytes where 16 follow, so JFIF's 144 must stay. The
  // "cacb" box after a "c2pa" one must not clear the credentials flag.
  const Case cases[] = {
      {"wide SOF0", jpeg({segment(0xFFC0, frame(8, 10, 40000, 3))}), 40000, 10, 3, 72, false},
      {"SOF1", jpeg({segment(0xFFC1, frame(8, 7, 9, 1))}), 9, 7, 1, 72, false},
      {"SOF3", jpeg({segment(0xFFC3, frame(16, 5, 6, 3))}), 6, 5, 3, 72, false},
      {"fill bytes",
       [] {
         Bytes b = jpeg({segment(0xFFC0, frame(8, 3, 4, 4))});
         // The extra bytes go in after the start-of-image marker, so the frame marker becomes FF
         // FF FF C0. Any number of FF bytes may precede a marker code.
         b.insert(b.begin() + 2, {0xFF, 0xFF});
         return b;
       }(),
       4, 3, 4, 72, false},
      {"units 0 density 1:1",
       jpeg({segment(0xFFE0, jfif(0, 1, 1)), segment(0xFFC0, frame(8, 2, 2, 3))}), 2, 2, 3, 72,
       false},
      {"units 1", jpeg({segment(0xFFE0, jfif(1, 300, 300)), segment(0xFFC0, frame(8, 2, 2, 3))}), 2,
       2, 3, 300, false},
      {"Photoshop after JFIF wins",
       jpeg({segment(0xFFE0, jfif(1, 144, 144)), segment(0xFFED, photoshopResolution(200, 0)),
             segment(0xFFC0, frame(8, 2, 2, 3))}),
       2, 2, 3, 200, false},
      {"Photoshop block longer than its segment",
       jpeg({segment(0xFFE0, jfif(1, 144, 144)), segment(0xFFED, photoshopResolution(200, 4000)),
             segment(0xFFC0, frame(8, 2, 2, 3))}),
       2, 2, 3, 144, false},
      {"c2pa", jpeg({segment(0xFFEB, jumbf("c2pa")), segment(0xFFC0, frame(8, 2, 2, 3))}), 2, 2, 3,
       72, true},
      {"two c2pa boxes",
       jpeg({segment(0xFFEB, jumbf("c2pa")), segment(0xFFEB, jumbf("cacb")),
             segment(0xFFC0, frame(8, 2, 2, 3))}),
       2, 2, 3, 72, true},
      {"cacb", jpeg({segment(0xFFEB, jumbf("cacb")), segment(0xFFC0, frame(8, 2, 2, 3))}), 2, 2, 3,
       72, false},
      {"length 0", zeroLength, 0, 0, 0, 72, false},
      {"length 1", oneLength, 0, 0, 0, 72, false},
      {"truncated", truncated, 60, 50, 3, 300, false},
  };
  for (const Case &test : cases) {
    VKImageInfo info;
    ASSERT_EQ(readJPEG(test.bytes, &info), 0) << test.what;
    EXPECT_EQ(info.pixelWidth, test.width) << test.what;
    EXPECT_EQ(info.pixelHeight, test.height) << test.what;
    EXPECT_EQ(info.channelCount, test.channels) << test.what;
    EXPECT_NEAR(info.horizontalResolution, test.resolution, 1e-9) << test.what;
    EXPECT_EQ((info.flags & kVKImageInfoContentCredentials) != 0, test.credentials) << test.what;
  }
  VKImageInfo info;
  EXPECT_EQ(readJPEG({0x89, 'P', 'N', 'G'}, &info), -8);
  // With two arguments nullptr selects the VKData overload, as the one for raw bytes also takes a
  // length.
  EXPECT_EQ(VKReadJPEGHeaderInfo(nullptr, &info), -43);
  // A JPEG 2000 link goes to the JPEG reader, which refuses it.
  EXPECT_FALSE(
      VKReadImageHeaderInfo(dataOf({0, 0, 0, 12, 'j', 'P'}).get(), &info, VKFileTypeCode("JP2\0")));
}

// Sends one date as an attribute and the other as an element through a whole APP1 segment, so both
// forms are tested along with the segment's namespace header.
TEST(VKReadJPEGHeaderInfo, XMPSegmentDates) {
  const std::string packet =
      "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') +
      "<x:xmpmeta><rdf:Description xmp:CreateDate=\"2019-04-02T10:20:30Z\">"
      "<xmp:ModifyDate>2020-01-02T03:04:05Z</xmp:ModifyDate></rdf:Description></x:xmpmeta>";
  VKImageInfo info;
  ASSERT_EQ(readJPEG(jpeg({segment(0xFFE1, Bytes(packet.begin(), packet.end())),
                           segment(0xFFC0, frame(8, 1, 1, 1))}),
                     &info),
            0);
  EXPECT_EQ(info.xmpCreated, VKFileTimeFromISO8601("2019-04-02T10:20:30Z", true));
  EXPECT_EQ(info.xmpModified, VKFileTimeFromISO8601("2020-01-02T03:04:05Z", true));
  // Without this check the test would pass if both the reader and the date converter returned 0.
  EXPECT_NE(info.xmpCreated, 0u);
}

// The static list holds every packet until the program ends, so earlier results stay usable after
// later calls. Growth of the vector moves the references, not the VKData objects they point to.
std::unique_ptr<VKXMPMetadata> parse(const std::string &text, bool lineMode = false) {
  static std::vector<VKRef<VKData>> keep;  // the parser refers to the packet's bytes
  keep.push_back(VKRef<VKData>::adopt(new VKData(text.data(), static_cast<int64_t>(text.size()))));
  return VKParseXMPPacket(keep.back().get(), lineMode);
}

std::string base64(const Bytes &bytes) {
  auto text =
      VKRef<VKData>::adopt(VKBase64Encode(bytes.data(), static_cast<int64_t>(bytes.size())));
  // The length is passed explicitly, so nothing depends on a terminating zero in the encoded data.
  return std::string(reinterpret_cast<const char *>(text->bytes()),
                     static_cast<size_t>(text->length()));
}

TEST(VKParseXMPPacket, DatesAsAttributesOrElementsAndThumbnails) {
  const auto attributes = parse("<rdf:Description xmp:CreateDate=\"2019-04-02T10:20:30+02:00\" />");
  const auto elements = parse("<xmp:CreateDate>2019-04-02T10:20:30+02:00</xmp:CreateDate>");
  ASSERT_TRUE(attributes && elements);
  // Equality alone would also hold if neither form were read, hence the separate test for a
  // non-zero date.
  EXPECT_NE(attributes->created, 0u);
  EXPECT_EQ(attributes->created, elements->created);
  // An empty packet still gives a parser, with zero dates, while a null packet gives null.
  EXPECT_EQ(parse("")->created, 0u);
  EXPECT_EQ(VKParseXMPPacket(nullptr, false), nullptr);

  // A thumbnail that says 256 x 256 but whose frame is 160 x 120, its Base64
  // broken by numeric line breaks; dates after the block are not read.
  Bytes thumbnail = {0xFF, 0xD8};
  const Bytes app0 = segment(0xFFE0, jfif(1, 72, 72));
  const Bytes sof = segment(0xFFC0, frame(8, 120, 160, 3));
  thumbnail.insert(thumbnail.end(), app0.begin(), app0.end());
  thumbnail.insert(thumbnail.end(), sof.begin(), sof.end());
  std::string encoded = base64(thumbnail);
  encoded.insert(8, "&#xA;");
  // The position counts the five characters inserted before, so it is offset 15 of the original
  // text, inside a four-character Base64 group. The first break, at 8, falls between two groups.
  encoded.insert(20, "&#xA;");
  const auto packet = parse(
      "<xmp:Thumbnails><rdf:Alt><rdf:li rdf:parseType=\"Resource\">"
      "<xmpGImg:width>256</xmpGImg:width><xmpGImg:height>256</xmpGImg:height>"
      "<xmpGImg:format>JPEG</xmpGImg:format><xmpGImg:image>" +
      encoded +
      "</xmpGImg:image></rdf:li></rdf:Alt></xmp:Thumbnails>"
      "<xmp:CreateDate>2019-04-02T10:20:30Z</xmp:CreateDate>");
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->format, VKFileTypeCode("JPEG"));
  ASSERT_TRUE(packet->thumbnail);
  EXPECT_EQ(packet->thumbnailLength, static_cast<int32_t>(thumbnail.size()));
  EXPECT_EQ(
      Bytes(packet->thumbnail->bytes(), packet->thumbnail->bytes() + packet->thumbnail->length()),
      thumbnail);
  EXPECT_EQ(packet->pixelWidth, 160);
  EXPECT_EQ(packet->pixelHeight, 120);
  // The largest size keeps the packet's claim of 256, although pixelWidth now comes from the
  // frame.
  EXPECT_EQ(packet->largestWidth, 256);
  EXPECT_EQ(packet->created, 0u);

  // The older prefixes, with everything given as attributes. Three bytes are no JPEG, so there is
  // no frame to correct the size and the packet's 64 x 48 stays.
  const auto older = parse(
      "<xap:Thumbnails><rdf:li xapGImg:format=\"JPEG\" xapGImg:width=\"64\" "
      "xapGImg:height=\"48\" xapGImg:image=\"" +
      base64({1, 2, 3}) + "\"/>");
  ASSERT_TRUE(older && older->thumbnail);
  EXPECT_EQ(older->width, 64);
  EXPECT_EQ(older->pixelHeight, 48);
  EXPECT_EQ(older->thumbnailLength, 3);
}

// Checks a real Illustrator file against ImageMagick for the thumbnail's size and against pdfinfo
// for the creation date. When either tool gives no output, its comparison is skipped without
// failing.
TEST(VKParseXMPPacket, IllustratorThumbnailAndCreationDate) {
  const std::filesystem::path file =
      ardix::testing::corpusDirectory() / "ai/file-type-fixture-normal.ai";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared corpus";
  const Bytes bytes = fileBytes(file);
  const std::string text(bytes.begin(), bytes.end());
  const size_t start = text.find("<x:xmpmeta");
  // The search starts at the opening tag so that both ends belong to the same packet; the closing
  // tag itself is left out of the parsed text.
  const size_t end = text.find("</x:xmpmeta>", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const auto packet = parse(text.substr(start, end - start));
  ASSERT_TRUE(packet && packet->thumbnail);
  EXPECT_EQ(packet->format, VKFileTypeCode("JPEG"));

  const std::filesystem::path thumbnail =
      std::filesystem::temp_directory_path() /
      ("ardix-xmp-thumbnail-" + std::to_string(::getpid()) + ".jpg");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before identify opens it.
  std::ofstream(thumbnail, std::ios::binary)
      .write(reinterpret_cast<const char *>(packet->thumbnail->bytes()),
             packet->thumbnail->length());
  const std::string size =
      ardix::testing::toolOutput("identify -format '%w %h' '" + thumbnail.string() + "'");
  std::filesystem::remove(thumbnail);
  if (!size.empty()) {
    std::istringstream in(size);
    int width = 0, height = 0;
    in >> width >> height;
    EXPECT_EQ(packet->pixelWidth, width);
    EXPECT_EQ(packet->pixelHeight, height);
  }
  std::istringstream info(ardix::testing::toolOutput("pdfinfo -isodates '" + file.string() + "'"));
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("CreationDate:", 0) != 0) continue;
    // 13 is the length of "CreationDate:"; the search from there skips the padding spaces.
    std::string date = line.substr(line.find_first_not_of(' ', 13));
    // A date with a two-digit offset has 19 + 3 = 22 characters; one ending in Z has 20 and is
    // left alone.
    if (date.size() == 22) date += ":00";  // "+02" as "+02:00"
    EXPECT_EQ(packet->created, VKFileTimeFromISO8601(date.c_str(), true)) << date;
    EXPECT_NE(packet->created, 0u);
  }
}

}  // namespace
