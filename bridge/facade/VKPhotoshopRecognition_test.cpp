/*
 * Builds small Photoshop files byte by byte, writes them to a temporary folder and checks the
 * version that recognition reports for each. The builders nest: names go into a version resource,
 * resources into a file, in the layout VKPhotoshopFileVersion walks. A second test calls the two
 * version lookups directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/VKDocumentRecognizers.h"
#include "testing/ScopedEnvironment.h"

namespace {

// Writes the highest byte first: 1057 in two bytes becomes 04 21.
void appendBigEndian(std::string *bytes, uint32_t value, int size) {
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
    bytes->push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The count is in UTF-16 units, not bytes, as readCountedName expects; widening each char this way
// suits ASCII names.
void appendName(std::string *bytes, const std::string &name) {
  appendBigEndian(bytes, static_cast<uint32_t>(name.size()), 4);
  for (char character : name) appendBigEndian(bytes, static_cast<uint8_t>(character), 2);
}

// One image resource with an empty name.
std::string resource(uint16_t id, const std::string &data) {
  std::string bytes = "8BIM";
  appendBigEndian(&bytes, id, 2);
  // A zero length byte and its padding byte.
  bytes += std::string(2, '\0');
  // The size field leaves out the padding byte added below for odd data; the parser rounds up by
  // itself.
  appendBigEndian(&bytes, static_cast<uint32_t>(data.size()), 4);
  bytes += data;
  if (data.size() % 2 == 1) bytes.push_back('\0');
  return bytes;
}

std::string versionResource(const std::string &readerName) {
  // Stands for the five bytes the parser skips before the two names.
  std::string data(5, '\0');
  appendName(&data, "Adobe Photoshop");
  appendName(&data, readerName);
  return resource(1057, data);
}

std::string photoshopFile(const std::vector<std::string> &resources) {
  // 4 + 22 bytes make the 26-byte header; the zero length that follows means no colour mode data.
  std::string bytes = "8BPS" + std::string(22, '\0');
  appendBigEndian(&bytes, 0, 4);
  std::string section;
  for (const std::string &item : resources) section += item;
  appendBigEndian(&bytes, static_cast<uint32_t>(section.size()), 4);
  return bytes + section + std::string(16, '\0');
}

// The truncated file ends right after its first resource's ID: 34 bytes up to the resources, then
// 4 + 2. That resource must not raise the estimate, so 1 remains.
TEST(PhotoshopRecognitionTest, VersionsFromTheVersionResourceOrTheResourceIDs) {
  struct Case {
    const char *name;
    std::string bytes;
    int32_t major;
  };
  const Case cases[] = {
      {"cc2019.psd", photoshopFile({versionResource("Adobe Photoshop CC 2019")}), 20},
      {"year.psd", photoshopFile({versionResource("Adobe Photoshop 2025")}), 26},
      {"ids.psd", photoshopFile({resource(1005, "ab"), resource(1069, "x")}), 768},
      {"high.psd", photoshopFile({resource(2000, "abcd"), resource(2999, "")}), 1},
      {"truncated.psd", photoshopFile({resource(1069, "x")}).substr(0, 40), 1},
  };
  ardix::testing::TemporaryDirectory folder;
  for (const Case &file : cases) {
    SCOPED_TRACE(file.name);
    const auto path = folder.path() / file.name;
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is recognised.
    std::ofstream(path, std::ios::binary) << file.bytes;
    const auto candidates = DSDocumentHelper::recognizeDoc(path.string());
    ASSERT_TRUE(candidates);
    ASSERT_EQ(candidates->size(), 1u);
    EXPECT_EQ((*candidates)[0], (DSDocumentTypeVersion{8, {file.major, 0}}));
  }
}

// Capitals matter in "CS6" but not in the first letter of the product name. An ID that tells
// nothing, such as 1040 or 2500, hands back the estimate passed in.
TEST(PhotoshopRecognitionTest, WriterNamesAndResourceBands) {
  EXPECT_EQ(VKPhotoshopVersionFromWriterName("adobe photoshop CS6"), 13);
  EXPECT_EQ(VKPhotoshopVersionFromWriterName("Adobe Photoshop cs6"), 0);
  EXPECT_EQ(VKPhotoshopVersionFromWriterName("Adobe Photoshop"), 0);
  EXPECT_EQ(VKPhotoshopVersionFromWriterName("Adobe Photoshop 2019"), 0);
  EXPECT_EQ(VKPhotoshopVersionFromWriterName("Adobe Illustrator CS6"), 0);
  EXPECT_EQ(VKPhotoshopVersionFromResourceID(1089, 1), 2304);
  EXPECT_EQ(VKPhotoshopVersionFromResourceID(1032, 1), 3);
  EXPECT_EQ(VKPhotoshopVersionFromResourceID(-5, 1), 3);
  EXPECT_EQ(VKPhotoshopVersionFromResourceID(1040, 768), 768);
  EXPECT_EQ(VKPhotoshopVersionFromResourceID(2500, 7), 7);
}

}  // namespace
