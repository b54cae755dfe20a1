/*
 * These tests check how region codes and text encodings map to each other, how an unavailable
 * encoding is replaced, and how encoded bytes become a string. The byte order picks the family of
 * the answer: Mac encodings for kVKMacByteOrder, Windows and DOS ones for the other values used
 * here. The later tests rest on the earlier rule that an encoding which cannot be converted gives
 * way to the system encoding, expected to be Mac Roman. Most tests walk a table and stream the
 * inputs of a row, so a failure names its case.
 */
#include "engine/foundation/strings/VKTextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/strings/VKString.h"
#include "platform/TextEncodings.h"

namespace {

using namespace ardix::platform;

// Stands for a byte order that is not kVKMacByteOrder; the first table also has a 0x0000 row,
// which is expected to give a Windows encoding too.
constexpr uint16_t kIntel = 0x4949;

TEST(VKTextEncoding, RegionCodeToEncoding) {
  struct Case {
    uint16_t byteOrder;
    int32_t regionCode;
    uint32_t expected;
  };
  // The same region must differ by byte order: 20 gives Windows Greek for kIntel but Mac Greek for
  // kVKMacByteOrder. Region 200 expects the same encoding as region 0.
  const Case cases[] = {
      {kVKMacByteOrder, 0, kStringEncodingMacRoman},
      {kIntel, 0, kStringEncodingWindowsLatin1},
      {kIntel, 200, kStringEncodingWindowsLatin1},
      {kIntel, 20, kStringEncodingWindowsGreek},
      {0x0000, 49, kStringEncodingWindowsCyrillic},
      {kIntel, 54, kStringEncodingDOSThai},
      {kIntel, 14, kStringEncodingDOSJapanese},
      {kVKMacByteOrder, 14, kStringEncodingMacJapanese},
      {kVKMacByteOrder, 20, kStringEncodingMacGreek},
      {kVKMacByteOrder, 49, kStringEncodingMacCyrillic},
      {kVKMacByteOrder, 21, kStringEncodingMacIcelandic},
      // Not convertible here: Gaelic falls back to its alternate, Mac Roman;
      // Hebrew has none and takes the system encoding.
      {kVKMacByteOrder, 75, kStringEncodingMacRoman},
      {kVKMacByteOrder, 13, kStringEncodingMacRoman},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKTextEncodingForLanguageCode(testCase.byteOrder, testCase.regionCode),
              testCase.expected)
        << std::hex << testCase.byteOrder << " " << std::dec << testCase.regionCode;
  }
}

TEST(VKTextEncoding, EveryRegionGivesAnAvailableEncoding) {
  for (uint16_t byteOrder : {kVKMacByteOrder, kIntel}) {
    // Starting at -1 covers a negative code as well. With codes up to 119 and two byte orders,
    // this makes 242 calls, and none may return an encoding that cannot be used.
    for (int32_t regionCode = -1; regionCode < 120; ++regionCode) {
      EXPECT_TRUE(IsAvailableStringEncoding(VKTextEncodingForLanguageCode(byteOrder, regionCode)))
          << byteOrder << " " << regionCode;
    }
  }
}

TEST(VKTextEncoding, EncodingToRegionCode) {
  struct Case {
    uint16_t byteOrder;
    uint32_t encoding;
    int32_t expected;
  };
  // The way back is not an exact inverse. Windows Baltic Rim gives 49, yet 49 gives Windows
  // Cyrillic in the first table. An encoding of the other family gives 0, as Mac Greek does for
  // kIntel, and 0 is also the proper answer for Latin 1 and Mac Roman.
  const Case cases[] = {
      {kIntel, kStringEncodingWindowsGreek, 20},
      {kIntel, kStringEncodingDOSGreek2, 20},
      {kIntel, kStringEncodingDOSBalticRim, 49},
      {kIntel, kStringEncodingWindowsBalticRim, 49},
      {kIntel, kStringEncodingDOSNordic, 12},
      {kIntel, kStringEncodingDOSChineseTraditional, 52},
      {kIntel, kStringEncodingWindowsKoreanJohab, 51},
      {kIntel, kStringEncodingWindowsLatin1, 0},
      {kIntel, kStringEncodingMacGreek, 0},
      {kVKMacByteOrder, kStringEncodingMacRomanian, 39},
      {kVKMacByteOrder, kStringEncodingMacGaelic, 75},
      {kVKMacByteOrder, kStringEncodingMacRoman, 0},
      {kVKMacByteOrder, kStringEncodingWindowsGreek, 0},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKLanguageCodeForTextEncoding(testCase.byteOrder, testCase.encoding),
              testCase.expected)
        << std::hex << testCase.byteOrder << " " << testCase.encoding;
  }
}

TEST(VKTextEncoding, EnsureAvailableKeepsOrReplaces) {
  struct Case {
    uint32_t encoding;
    uint32_t expected;
  };
  const Case cases[] = {
      {kStringEncodingWindowsCyrillic, kStringEncodingWindowsCyrillic},
      {kStringEncodingMacGreek, kStringEncodingMacGreek},
      {kStringEncodingMacCeltic, kStringEncodingMacRoman},
      {kStringEncodingMacArabic, kStringEncodingMacRoman},
      {0x0208, kStringEncodingMacRoman},  // ISO Hebrew: unknown here
      {kStringEncodingInvalid, kStringEncodingMacRoman},
  };
  for (const Case &testCase : cases) {
    // The call overwrites its argument, so it works on a copy and the row keeps the input for the
    // failure message.
    uint32_t encoding = testCase.encoding;
    VKEnsureAvailableEncoding(&encoding);
    EXPECT_EQ(encoding, testCase.expected) << std::hex << testCase.encoding;
  }
}

std::u16string textOf(const std::vector<uint8_t> &bytes, uint32_t encoding) {
  VKRef<VKString> string = VKRef<VKString>::adopt(
      VKStringFromEncodedBytes(bytes.data(), static_cast<int64_t>(bytes.size()), encoding));
  // A null result becomes a visible text, so a failed conversion shows up as a mismatch instead of
  // a null dereference.
  if (!string) return u"(null)";
  return std::u16string(string->uniChars(), static_cast<size_t>(string->uniLength()));
}

TEST(VKTextEncoding, StringFromEncodedBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t encoding;
    std::u16string expected;
  };
  // Byte 0x8A is U+00E4 in Mac Roman, which is why the Mac Arabic row expects the same letter as
  // the first row. In the last row 0x93 opens a two-byte character that never ends, so the text is
  // read in another encoding.
  const Case cases[] = {
      {{0x46, 0x8A, 0x72, 0x67}, kStringEncodingMacRoman, u"F\u00E4rg"},
      {{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, kStringEncodingWindowsCyrillic, u"Привет"},
      {{0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}, kStringEncodingDOSJapanese, u"日本語"},
      {{0xB0, 0xF5, 0xDC, 0xEE, 0xE1}, kStringEncodingMacGreek, u"Αθήνα"},
      // Mac Arabic is not available: replaced by the system encoding.
      {{0x41, 0x8A}, kStringEncodingMacArabic, u"A\u00E4"},
      // Not valid Shift-JIS: the first available encoding that converts wins.
      {{0x41, 0x93}, kStringEncodingDOSJapanese, u"A\u00EC"},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(textOf(testCase.bytes, testCase.encoding), testCase.expected)
        << std::hex << testCase.encoding;
  }
}

TEST(VKTextEncoding, NoBytesGiveNull) {
  // A real byte stands behind the pointer, so in the first two checks only the count can be the
  // cause of the null.
  const uint8_t byte = 'A';
  EXPECT_EQ(VKStringFromEncodedBytes(&byte, 0, kStringEncodingMacRoman), nullptr);
  EXPECT_EQ(VKStringFromEncodedBytes(&byte, -5, kStringEncodingMacRoman), nullptr);
  EXPECT_EQ(VKStringFromEncodedBytes(nullptr, 5, kStringEncodingMacRoman), nullptr);
}

}  // namespace
