/*
 * Checks the mapping between region codes and text encodings in both directions, and the
 * replacement of encodings that are not available. The byte order decides between the Mac tables
 * and the Windows and DOS ones. The tables hold chosen pairs, while one test sweeps a whole range
 * of region codes to show that the result can always be used for conversion.
 */
#include "engine/foundation/VKTextEncoding.h"

#include <gtest/gtest.h>

#include "platform/TextEncodings.h"

namespace {

using namespace ardix::platform;

// Stands for the non-Mac side. The case with byte order 0x0000 also expects a Windows encoding, so
// the Mac value is the one that is told apart.
constexpr uint16_t kIntel = 0x4949;

TEST(VKTextEncoding, RegionCodeToEncoding) {
  struct Case {
    uint16_t byteOrder;
    int32_t regionCode;
    uint32_t expected;
  };
  // The same region differs by byte order: 14 gives DOS Japanese here and Mac Japanese there.
  // Region 200 gets the same Latin encoding as region 0.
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
    // Starts below zero and runs to 119, so codes without an entry of their own have to yield an
    // available encoding too.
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
  // The mapping is not reversible. Windows Greek and DOS Greek 2 both give 20, which maps back to
  // Windows Greek only, and Mac Gaelic gives 75, which maps back to Mac Roman. An encoding from
  // the other platform gives 0.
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
  // Available encodings stay as they are; known but unavailable, unknown and invalid ones all
  // become Mac Roman.
  const Case cases[] = {
      {kStringEncodingWindowsCyrillic, kStringEncodingWindowsCyrillic},
      {kStringEncodingMacGreek, kStringEncodingMacGreek},
      {kStringEncodingMacCeltic, kStringEncodingMacRoman},
      {kStringEncodingMacArabic, kStringEncodingMacRoman},
      {0x0208, kStringEncodingMacRoman},  // ISO Hebrew: unknown here
      {kStringEncodingInvalid, kStringEncodingMacRoman},
  };
  for (const Case &testCase : cases) {
    // Works on a copy, because the function replaces the value in place and the table is const.
    uint32_t encoding = testCase.encoding;
    VKEnsureAvailableEncoding(&encoding);
    EXPECT_EQ(encoding, testCase.expected) << std::hex << testCase.encoding;
  }
}

}  // namespace
