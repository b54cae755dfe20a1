// Field layouts, fixed-point values, style maps and header recognition.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkHeader.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "testing/SharedFiles.h"

namespace {

TEST(VKQuarkRecordLayoutTest, ConvertsBigEndianFieldsToLittleEndian) {
  const uint8_t source[2] = {0x80, 0x01};
  // Starts as all ones, so bits that the conversion fails to clear would show.
  uint8_t converted[2] = {0xFF, 0xFF};
  VKConvertRecordLayout(source, converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                        "1w,1b,14b");
  // The fields are 1, 1 and 14 bits wide and hold 1, 0 and 1. Big-endian order fills from the top
  // bit and little-endian from the lowest, so the result is bit 0 plus bit 2, which is 5.
  EXPECT_EQ(converted[0], 0x05);
  EXPECT_EQ(converted[1], 0x00);

  // The 14-bit field cannot cross the 16-bit boundary: it starts at bit 16.
  EXPECT_EQ(VKRecordLayoutSize(kVKQuarkLayoutBigEndian, "15b,14b"), 4);
  const uint8_t crossing[4] = {0x00, 0x02, 0x00, 0x0C};  // 1 in the first field, 3 in the second
  uint8_t placed[4] = {};
  VKConvertRecordLayout(crossing, placed, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                        "15b,14b");
  // The first field keeps its value 1 at the bottom of the first 16 bits, and the second its 3 at
  // the bottom of the next 16, which is byte 2.
  EXPECT_EQ(placed[0], 0x01);
  EXPECT_EQ(placed[2], 0x03);

  // A byte copied as it is, then two fields re-placed within the next byte.
  const uint8_t mixed[2] = {0xAB, 0x81};  // field values 1 and 1
  uint8_t mixedOut[2] = {};
  VKConvertRecordLayout(mixed, mixedOut, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                        "1B,1b,7b");
  EXPECT_EQ(mixedOut[0], 0xAB);
  // 0x81 holds a top bit of 1 and a 7-bit 1. Placed from the lowest bit up they make 1 + 2 = 3.
  EXPECT_EQ(mixedOut[1], 0x03);

  // Sixteen bits of fields, then a number that is byte-reversed.
  const uint8_t withNumber[4] = {0xC0, 0x00, 0x12, 0x34};
  uint8_t withNumberOut[4] = {};
  VKConvertRecordLayout(withNumber, withNumberOut, kVKQuarkLayoutBigEndian,
                        kVKQuarkLayoutLittleEndian, "2b,3b,2b,2b,1b,6b,1W");
  // The six widths add up to 16 bits, so the number starts at byte 2. Only the first field is set:
  // its 3 moves from the top two bits to the lowest two.
  EXPECT_EQ(withNumberOut[0], 0x03);
  EXPECT_EQ(withNumberOut[2], 0x34);
  EXPECT_EQ(withNumberOut[3], 0x12);

  // Equal layouts copy byte for byte; a group repeats its fields.
  const uint8_t words[6] = {1, 2, 3, 4, 5, 6};
  uint8_t copied[6] = {};
  VKConvertRecordLayout(words, copied, kVKQuarkLayoutBigEndian, kVKQuarkLayoutBigEndian, "3W");
  EXPECT_EQ(std::memcmp(words, copied, 6), 0);
  VKConvertRecordLayout(words, copied, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                        "3(1W)");
  // The group runs three times, reversing each pair: 1 2 3 4 5 6 becomes 2 1 4 3 6 5.
  EXPECT_EQ(copied[0], 2);
  EXPECT_EQ(copied[5], 5);
}

TEST(VKQuarkRecordLayoutTest, SwapsAtMost1024Values) {
  std::vector<uint16_t> values(2000, 0x1234);
  VKSwap16Array(values.data(), 2000, 1);
  // Index 1023 is the last value swapped, although 2000 were asked for; longer arrays keep the
  // rest as they were.
  EXPECT_EQ(values[1023], 0x3412);
  EXPECT_EQ(values[1024], 0x1234);
  // With a last argument of 0 nothing is swapped; otherwise values[0] would be back at 0x1234.
  VKSwap16Array(values.data(), 2000, 0);
  EXPECT_EQ(values[0], 0x3412);
}

TEST(VKQuarkFixedTest, FixedPointValues) {
  struct Case {
    int32_t value;
    double expected;
  };
  // The values have 16 fraction bits. 65 / 65536 is just under 0.001 and must give 0, while 66 /
  // 65536 is just over it and gives 0.001. 13107 / 65536 is about 0.199997, so the exact
  // comparison with 0.2 needs rounding.
  for (const Case &c : {Case{65, 0.0}, Case{-65, 0.0}, Case{66, 0.001}, Case{0x00018000, 1.5},
                        Case{0x00010000, 1.0}, Case{-0x00010000, -1.0}, Case{13107, 0.2},
                        // A length close to 100 keeps its value.
                        Case{static_cast<int32_t>(99.75 * 65536), 99.75},
                        Case{static_cast<int32_t>(99.5 * 65536), 99.5}}) {
    EXPECT_EQ(VKQuarkFixedToDouble(c.value), c.expected) << c.value;
  }
  // Percentages snap to 100.
  EXPECT_EQ(VKQuarkFixedPercentValue(static_cast<int32_t>(99.75 * 65536)), 100.0);
  // This function takes a ratio and not a percentage: 0.9975 stands for 99.75 percent, which then
  // snaps to 100.
  EXPECT_EQ(VKQuarkFixedToPercent(static_cast<int32_t>(0.9975 * 65536)), 100.0);
  // 0x00020000 is 2.0, and 2 times 0.005 is 0.01.
  EXPECT_DOUBLE_EQ(VKQuarkFixedTimesHalfPercent(0x00020000), 0.01);

  // 0x3333 is about 0.2. With a last argument of 1 the result is 1 + 0.2; with 0 it is 0.2 times
  // 1.2, which is 0.24.
  EXPECT_DOUBLE_EQ(VKQuarkLeadingValue(0, 0x3333, 1), 1.2);
  EXPECT_DOUBLE_EQ(VKQuarkLeadingValue(0, 0x3333, 0), 0.24);
  EXPECT_DOUBLE_EQ(VKQuarkLeadingValue(0, 0x8000, 1), 1.5);
  EXPECT_DOUBLE_EQ(VKQuarkLeadingValue(1.5, 0x8000, 1), 1.2);
  // A first argument of 14 comes back as it is, without the 0.5 that 0x8000 stands for; in the
  // line before, 1.5 gives 1.2 instead.
  EXPECT_DOUBLE_EQ(VKQuarkLeadingValue(14, 0x8000, 1), 14);
}

TEST(VKQuarkFixedTest, StyleCodes) {
  EXPECT_EQ(VKQuarkStrokeTypeForFrameStyle(130, nullptr, 0), 45062);
  EXPECT_EQ(VKQuarkStrokeTypeForFrameStyle(11, nullptr, 0), 23081);
  EXPECT_EQ(VKQuarkStrokeTypeForLineStyle(-1, nullptr, 0), 23081);
  EXPECT_EQ(VKQuarkStrokeTypeForLineStyle(9, nullptr, 0), 45065);
  const VKQuarkDashStyle dashes[] = {{40, 1}, {41, 2}, {40, 0}};
  EXPECT_EQ(VKQuarkStrokeTypeForLineStyle(40, dashes, 3), 23097);
  EXPECT_EQ(VKQuarkStrokeTypeForLineStyle(41, dashes, 3), 23096);
  // Style 42 is not in the list and gets 23081, the same code as style -1 gets without a list.
  EXPECT_EQ(VKQuarkStrokeTypeForLineStyle(42, dashes, 3), 23081);
  EXPECT_EQ(VKQuarkMapRuleCode(4), 8);
  EXPECT_EQ(VKQuarkMapRuleCode(9), 4);
  EXPECT_EQ(VKQuarkMapRuleCode(16), 0);
}

// Builds a 16-byte header: byte-order mark at 2, "XPR3" at 4, the two words at 8 and 10, and the
// kind at 12. A null kind leaves zeros there, and the bytes not written stay 0.
std::vector<uint8_t> headerBytes(const char *mark, uint16_t w1, uint16_t w2, const char *kind) {
  std::vector<uint8_t> bytes(16, 0);
  std::memcpy(bytes.data() + 2, mark, 2);
  std::memcpy(bytes.data() + 4, "XPR3", 4);
  // The words must follow the order that the mark announces: 0x0045 is stored as 00 45 after "MM"
  // and as 45 00 after "II".
  const bool big = std::memcmp(mark, "MM", 2) == 0;
  auto put = [&](size_t offset, uint16_t word) {
    bytes[offset] = static_cast<uint8_t>(big ? word >> 8 : word & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(big ? word & 0xFF : word >> 8);
  };
  put(8, w1);
  put(10, w2);
  if (kind != nullptr) std::memcpy(bytes.data() + 12, kind, 2);
  return bytes;
}

// The stream is always opened as big-endian, also for "II" headers, so recognition has to take the
// byte order from the header itself.
int32_t recognize(const std::vector<uint8_t> &bytes, int32_t requested = 0) {
  VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
  return VKRecognizeQuarkXPress(stream.get(), requested);
}

TEST(VKQuarkHeaderTest, RecognitionCases) {
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t requested;
    int32_t expected;
  };
  std::vector<uint8_t> book = headerBytes("MM", 0x0045, 0x0045, "BK");
  std::vector<uint8_t> bookWithDirectory = book;
  // 2054 bytes are just enough for the six characters at offset 2048. The plain book has the same
  // header but no such data, and is refused.
  bookWithDirectory.resize(2054, 0);
  std::memcpy(bookWithDirectory.data() + 2048, "MMSTLM", 6);
  std::vector<uint8_t> shortHeader = headerBytes("MM", 0x0045, 0x0045, "XP");
  // One byte short of a header that is accepted in full as the "2048" case, so only the length can
  // cause the refusal.
  shortHeader.resize(15);
  // A requested format of 0 accepts what is found. Any other value must match: words of 0x0044
  // give 1792, so asking for 2048 fails.
  const std::vector<Case> cases = {
      {"15 bytes", shortHeader, 0, -1},
      {"2048", headerBytes("MM", 0x0045, 0x0045, "XP"), 0, 2048},
      {"book", book, 0, -1},
      {"book with directory", bookWithDirectory, 0, 2048},
      {"newest", headerBytes("MM", 0xFFFF, 0xFFFE, "XP"), 0, 5120},
      {"rewritten", headerBytes("II", 0xFF20, 0x0020, "XP"), 0, 1024},
      {"flagged", headerBytes("MM", 0x9045, 0x9045, "XP"), 0, -1},
      {"requested", headerBytes("MM", 0x0044, 0x0044, "XP"), 2048, -1},
      {"requested match", headerBytes("MM", 0x0044, 0x0044, "XP"), 1792, 1792},
      {"version 3.3 without kind", headerBytes("II", 0x003F, 0x003F, nullptr), 0, 768},
  };
  for (const Case &c : cases) EXPECT_EQ(recognize(c.bytes, c.requested), c.expected) << c.name;
}

TEST(VKQuarkHeaderTest, RepairedFieldsMatchNoTest) {
  VKQuarkHeaderFields fields;
  // A 3.3 header with a zero kind: the kind is repaired and the version stays 816.
  EXPECT_EQ(VKQuarkNormalizeHeader(headerBytes("MM", 0x003F, 0x003F, nullptr).data(), &fields), 1);
  EXPECT_TRUE(fields.kindRepaired);
  EXPECT_EQ(fields.kind, 0);
  // 816 is 0x330. The kind still reads 0 after the repair, and only the flag records that it was
  // repaired.
  EXPECT_EQ(VKQuarkVersionFromHeader(fields), 816);

  std::vector<uint8_t> bytes = headerBytes("II", 0xFF20, 0x0020, "XP");
  // The words are rewritten to 0x003F here, yet the result is 0: rewriting them does not count as
  // a repair, unlike a bad kind or marker.
  EXPECT_EQ(VKQuarkNormalizeHeader(bytes.data(), &fields), 0);
  EXPECT_EQ(fields.w1, 0x003F);
  EXPECT_EQ(fields.w2, 0x003F);

  std::memcpy(bytes.data() + 4, "ABCD", 4);
  EXPECT_EQ(VKQuarkNormalizeHeader(bytes.data(), &fields), 1);
  EXPECT_TRUE(fields.markerRepaired);
  // A repaired marker does not make the header acceptable; the validity check must still refuse
  // it.
  EXPECT_EQ(VKQuarkHeaderIsValid(fields), 0);
}

int32_t recognizeFile(const std::filesystem::path &path) {
  VKRef<VKFilePath> filePath =
      VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
  VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
  // -2 marks a file that did not open. It differs from the -1 of an unrecognised file, so a failed
  // open cannot pass the check on foreign files below.
  return stream ? VKRecognizeQuarkXPress(stream.get(), 0) : -2;
}

TEST(VKQuarkHeaderTest, CorpusRecognition) {
  const std::filesystem::path folder = ardix::testing::corpusFile("qxp");
  ARDIX_REQUIRE_SHARED(folder);
  int checked = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (name.rfind("qxp33", 0) == 0) {
      EXPECT_EQ(recognizeFile(entry.path()), 768) << name;
    } else if (name.rfind("qxp40", 0) == 0) {
      EXPECT_EQ(recognizeFile(entry.path()), 1024) << name;
    }
    // Counts every entry, also those whose name has neither prefix and whose format is not
    // checked. Adding or removing a file in the folder therefore means changing the total below.
    ++checked;
  }
  EXPECT_EQ(checked, 6);
  // No PDF or Publisher file of the corpus is a QuarkXPress file.
  for (const char *sub : {"pdf", "pub"}) {
    const std::filesystem::path others = ardix::testing::corpusFile(sub);
    // A missing folder is passed over without failing, so these checks cover only the folders that
    // are present.
    if (!std::filesystem::is_directory(others)) continue;
    // Only the files: a folder beside them (a package written next to its
    // source) is no file to recognise.
    for (const auto &entry : std::filesystem::directory_iterator(others)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(recognizeFile(entry.path()), -1) << entry.path();
    }
  }
}

}  // namespace
