/*
 * Translates between region codes and text encodings and turns encoded bytes into strings.
 * Constant tables hold the pairs: one is searched by region, the other two by encoding, one for
 * each family of byte order. An encoding found for a region passes through
 * VKEnsureAvailableEncoding, as does the one given for decoding, so a number the platform cannot
 * convert is exchanged before use. Decoding goes on to other encodings when the bytes do not fit
 * the one asked for, so a returned string does not prove that the requested encoding was right.
 */
#include "engine/foundation/strings/VKTextEncoding.h"

#include <optional>
#include <span>
#include <string>

#include "engine/foundation/strings/VKString.h"
#include "platform/TextEncodings.h"

namespace {

using namespace ardix::platform;

// One region with its encoding for each family of byte order.
struct RegionEncodings {
  int32_t regionCode;
  StringEncoding macEncoding;
  StringEncoding windowsEncoding;
};

// A region code has one row at most, so the order of rows does not affect the result. Codes
// without a row, 0 among them, get the defaults of VKTextEncodingForLanguageCode.
constexpr RegionEncodings kRegionEncodings[] = {
    {10, kStringEncodingMacRoman, kStringEncodingDOSPortuguese},
    {11, kStringEncodingMacRoman, kStringEncodingDOSCanadianFrench},
    {12, kStringEncodingMacRoman, kStringEncodingDOSNordic},
    {13, kStringEncodingMacHebrew, kStringEncodingWindowsHebrew},
    {14, kStringEncodingMacJapanese, kStringEncodingDOSJapanese},
    {16, kStringEncodingMacArabic, kStringEncodingWindowsArabic},
    {20, kStringEncodingMacGreek, kStringEncodingWindowsGreek},
    {21, kStringEncodingMacIcelandic, kStringEncodingDOSIcelandic},
    {24, kStringEncodingMacTurkish, kStringEncodingDOSTurkish},
    {25, kStringEncodingMacCroatian, kStringEncodingWindowsLatin1},
    {35, kStringEncodingMacTurkish, kStringEncodingDOSTurkish},
    {39, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {40, kStringEncodingMacGreek, kStringEncodingWindowsGreek},
    {41, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {42, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {43, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {44, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {45, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {49, kStringEncodingMacCyrillic, kStringEncodingWindowsCyrillic},
    {51, kStringEncodingMacKorean, kStringEncodingDOSKorean},
    {52, kStringEncodingMacChineseSimplified, kStringEncodingDOSChineseTraditional},
    {53, kStringEncodingMacChineseTraditional, kStringEncodingWindowsLatin1},
    {54, kStringEncodingMacThai, kStringEncodingDOSThai},
    {56, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {57, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsCyrillic},
    {58, kStringEncodingMacJapanese, kStringEncodingDOSJapanese},
    {59, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsLatin1},
    {60, kStringEncodingMacBengali, kStringEncodingWindowsLatin1},
    {61, kStringEncodingMacCyrillic, kStringEncodingWindowsLatin1},
    {62, kStringEncodingMacCyrillic, kStringEncodingWindowsCyrillic},
    {64, kStringEncodingMacGreek, kStringEncodingWindowsGreek},
    {65, kStringEncodingMacCyrillic, kStringEncodingWindowsCyrillic},
    {66, kStringEncodingMacCroatian, kStringEncodingWindowsCyrillic},
    {67, kStringEncodingMacCyrillic, kStringEncodingWindowsCyrillic},
    {68, kStringEncodingMacCroatian, kStringEncodingWindowsCyrillic},
    {72, kStringEncodingMacCyrillic, kStringEncodingWindowsCyrillic},
    {73, kStringEncodingMacCentralEuropeanRoman, kStringEncodingWindowsLatin1},
    {75, kStringEncodingMacGaelic, kStringEncodingWindowsLatin1},
    {76, kStringEncodingMacGaelic, kStringEncodingWindowsLatin1},
    {77, kStringEncodingMacCeltic, kStringEncodingWindowsLatin1},
    {81, kStringEncodingMacGaelic, kStringEncodingWindowsLatin1},
    {84, kStringEncodingMacArmenian, kStringEncodingWindowsCyrillic},
    {85, kStringEncodingMacGeorgian, kStringEncodingWindowsCyrillic},
    {94, kStringEncodingMacGujarati, kStringEncodingWindowsLatin1},
    {95, kStringEncodingMacGujarati, kStringEncodingWindowsLatin1},
    {97, kStringEncodingMacVietnamese, kStringEncodingWindowsVietnamese},
    {99, kStringEncodingMacCyrillic, kStringEncodingWindowsLatin1},
    {104, kStringEncodingMacDevanagari, kStringEncodingWindowsLatin1},
    {105, kStringEncodingMacTibetan, kStringEncodingWindowsLatin1},
    {106, kStringEncodingMacDevanagari, kStringEncodingWindowsLatin1},
};

// A row for the way back, from an encoding to a single region.
struct EncodingRegion {
  StringEncoding encoding;
  int32_t regionCode;
};

// Regions can share an encoding, and a row here names just one of them: Mac Japanese serves
// regions 14 and 58 above but leads back to 14, so a region code may change on a round trip. Mac
// Roman has no row and gives 0.
constexpr EncodingRegion kMacEncodingRegions[] = {
    {kStringEncodingMacJapanese, 14},
    {kStringEncodingMacChineseTraditional, 53},
    {kStringEncodingMacKorean, 51},
    {kStringEncodingMacArabic, 16},
    {kStringEncodingMacHebrew, 13},
    {kStringEncodingMacGreek, 20},
    {kStringEncodingMacCyrillic, 49},
    {kStringEncodingMacGujarati, 94},
    {kStringEncodingMacBengali, 60},
    {kStringEncodingMacThai, 54},
    {kStringEncodingMacGeorgian, 85},
    {kStringEncodingMacArmenian, 84},
    {kStringEncodingMacChineseSimplified, 52},
    {kStringEncodingMacTibetan, 105},
    {kStringEncodingMacCentralEuropeanRoman, 39},
    {kStringEncodingMacRomanian, 39},
    {kStringEncodingMacVietnamese, 97},
    {kStringEncodingMacTurkish, 24},
    {kStringEncodingMacCroatian, 25},
    {kStringEncodingMacIcelandic, 21},
    {kStringEncodingMacCeltic, 77},
    {kStringEncodingMacGaelic, 75},
};

// Several code pages can lead to one region, so an encoding may change on a round trip too: DOS
// Greek gives 20, and 20 gives Windows Greek. Windows Latin 1 has no row and gives 0, a region for
// which the forward lookup starts from Windows Latin 1 again.
constexpr EncodingRegion kWindowsEncodingRegions[] = {
    {kStringEncodingDOSGreek, 20},
    {kStringEncodingDOSGreek2, 20},
    {kStringEncodingWindowsGreek, 20},
    {kStringEncodingDOSBalticRim, 49},
    {kStringEncodingDOSCyrillic, 49},
    {kStringEncodingDOSRussian, 49},
    {kStringEncodingWindowsCyrillic, 49},
    {kStringEncodingWindowsBalticRim, 49},
    {kStringEncodingDOSTurkish, 24},
    {kStringEncodingDOSPortuguese, 10},
    {kStringEncodingDOSIcelandic, 21},
    {kStringEncodingDOSHebrew, 13},
    {kStringEncodingWindowsHebrew, 13},
    {kStringEncodingDOSCanadianFrench, 11},
    {kStringEncodingDOSArabic, 16},
    {kStringEncodingWindowsArabic, 16},
    {kStringEncodingDOSNordic, 12},
    {kStringEncodingDOSThai, 54},
    {kStringEncodingDOSJapanese, 14},
    {kStringEncodingDOSChineseSimplified, 52},
    {kStringEncodingDOSChineseTraditional, 52},
    {kStringEncodingDOSKorean, 51},
    {kStringEncodingWindowsKoreanJohab, 51},
    {kStringEncodingWindowsVietnamese, 97},
};

// 0 can stand for "not found" because no row uses it as a region code.
int32_t regionOf(std::span<const EncodingRegion> table, StringEncoding encoding) {
  for (const EncodingRegion &entry : table) {
    if (entry.encoding == encoding) return entry.regionCode;
  }
  return 0;
}

}  // namespace

uint32_t VKTextEncodingForLanguageCode(uint16_t byteOrder, int32_t regionCode) {
  // Only the exact "MM" value selects the Mac column; any other number, even one that is no
  // byte-order mark, selects the Windows one.
  bool mac = byteOrder == kVKMacByteOrder;
  uint32_t encoding = mac ? kStringEncodingMacRoman : kStringEncodingWindowsLatin1;
  for (const RegionEncodings &entry : kRegionEncodings) {
    if (entry.regionCode == regionCode) {
      encoding = mac ? entry.macEncoding : entry.windowsEncoding;
      break;
    }
  }
  // The table does not know what the platform can convert. The number found may be exchanged here,
  // and for a Windows order the replacement can be a Mac encoding.
  VKEnsureAvailableEncoding(&encoding);
  return encoding;
}

int32_t VKLanguageCodeForTextEncoding(uint16_t byteOrder, uint32_t encoding) {
  // Each family is looked up in its own table: Windows Greek gives 20 for a Windows order but 0
  // for "MM", where only Mac encodings have rows.
  return byteOrder == kVKMacByteOrder ? regionOf(kMacEncodingRegions, encoding)
                                      : regionOf(kWindowsEncodingRegions, encoding);
}

// The pointer is read at once, so it must not be null. The number is written only when the
// platform cannot convert it.
void VKEnsureAvailableEncoding(uint32_t *encoding) {
  if (IsAvailableStringEncoding(*encoding)) return;
  // Both start as the invalid number, so they hold a defined value whatever the lookup fills in.
  StringEncoding best = kStringEncodingInvalid;
  StringEncoding alternate = kStringEncodingInvalid;
  // When the lookup fails, or neither of its results can be converted, control reaches the system
  // encoding at the end.
  if (NearestMacTextEncodings(*encoding, &best, &alternate)) {
    // Only a replacement that can be converted helps the caller.
    if (IsAvailableStringEncoding(best)) {
      *encoding = best;
      return;
    }
    if (IsAvailableStringEncoding(alternate)) {
      *encoding = alternate;
      return;
    }
  }
  *encoding = SystemStringEncoding();
}

VKString *VKStringFromEncodedBytes(const uint8_t *bytes, int64_t length, uint32_t encoding) {
  // Must come before the span is made: a negative length cast to size_t would become a huge size.
  if (bytes == nullptr || length <= 0) return nullptr;
  std::span<const uint8_t> input(bytes, static_cast<size_t>(length));
  // Works on the parameter's own copy, so the caller does not learn that another encoding was
  // used.
  VKEnsureAvailableEncoding(&encoding);
  // An optional without a value means the bytes did not convert. A value that is an empty text
  // counts as success and gives an empty string, not null.
  std::optional<std::u16string> text = DecodeString(input, encoding);
  // The test at the top of each round ends the loop before another decoding once a text exists.
  // The encoding tried above is not skipped, so it may be tried a second time.
  for (StringEncoding candidate : AvailableStringEncodings()) {
    if (text) break;
    text = DecodeString(input, candidate);
  }
  if (!text) return nullptr;
  // The constructor copies the units into its own buffer, so the local text can go away on return.
  // The string also keeps them as its current UTF-16 copy.
  return new VKString(text->data(), static_cast<int64_t>(text->size()));
}
