/*
 * Decodes bytes in a numbered encoding to UTF-16 and relates encodings to their nearest Mac
 * counterparts. DecodeString looks the number up in kAvailableEncodings, and the row found sends
 * the bytes either through iconv or through a table of upper-half characters. Both routes are
 * strict: one undecodable byte makes the whole result empty, with no partial text. The Mac mapping
 * works from the numbers alone and does not consult the list of available encodings.
 */
#include "platform/TextEncodings.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/SingleByteEncodingTables.h"

namespace ardix::platform {
namespace {

struct AvailableEncoding {
  StringEncoding encoding;
  // The iconv name, or null for an encoding read through our own table.
  const char *iconvName;
};

// The order of the rows is the public order of AvailableStringEncodings. A row with a null name
// needs a matching entry in SingleByteEncodingTables, or the encoding would be listed as available
// and yet fail to decode. Two numbers may share a converter, as Mac and DOS Japanese share CP932.
constexpr AvailableEncoding kAvailableEncodings[] = {
    {kStringEncodingMacRoman, "MACINTOSH"},
    {kStringEncodingMacJapanese, "CP932"},
    {kStringEncodingMacChineseTraditional, "BIG5"},
    {kStringEncodingMacKorean, "EUC-KR"},
    {kStringEncodingMacGreek, nullptr},
    {kStringEncodingMacCyrillic, "MAC-CYRILLIC"},
    {kStringEncodingMacChineseSimplified, "GB2312"},
    {kStringEncodingMacCentralEuropeanRoman, "MAC-CENTRALEUROPE"},
    {kStringEncodingMacTurkish, nullptr},
    {kStringEncodingMacCroatian, nullptr},
    {kStringEncodingMacIcelandic, nullptr},
    {kStringEncodingMacRomanian, nullptr},
    {kStringEncodingWindowsLatin1, "CP1252"},
    {kStringEncodingWindowsLatin2, "CP1250"},
    {kStringEncodingWindowsCyrillic, "CP1251"},
    {kStringEncodingWindowsGreek, "CP1253"},
    {kStringEncodingWindowsLatin5, "CP1254"},
    {kStringEncodingWindowsHebrew, "CP1255"},
    {kStringEncodingWindowsArabic, "CP1256"},
    {kStringEncodingWindowsBalticRim, "CP1257"},
    {kStringEncodingWindowsVietnamese, "CP1258"},
    {kStringEncodingWindowsKoreanJohab, "JOHAB"},
    {kStringEncodingDOSLatinUS, "CP437"},
    {kStringEncodingDOSGreek, nullptr},
    {kStringEncodingDOSBalticRim, nullptr},
    {kStringEncodingDOSLatin1, "CP850"},
    {kStringEncodingDOSGreek1, "CP851"},
    {kStringEncodingDOSLatin2, "CP852"},
    {kStringEncodingDOSCyrillic, "CP855"},
    {kStringEncodingDOSTurkish, "CP857"},
    {kStringEncodingDOSPortuguese, "CP860"},
    {kStringEncodingDOSIcelandic, "CP861"},
    {kStringEncodingDOSHebrew, "CP862"},
    {kStringEncodingDOSCanadianFrench, "CP863"},
    {kStringEncodingDOSArabic, "CP864"},
    {kStringEncodingDOSNordic, "CP865"},
    {kStringEncodingDOSRussian, "CP866"},
    {kStringEncodingDOSGreek2, "CP869"},
    {kStringEncodingDOSThai, "IBM874"},
    {kStringEncodingDOSJapanese, "CP932"},
    {kStringEncodingDOSChineseSimplified, "CP936"},
    {kStringEncodingDOSKorean, "CP949"},
    {kStringEncodingDOSChineseTraditional, "CP950"},
    {kStringEncodingISOLatin1, "ISO-8859-1"},
    {kStringEncodingASCII, "ASCII"},
    {kStringEncodingUTF8, "UTF-8"},
};

// Built from the rows at compile time, so the list cannot drift from the table. Its static storage
// keeps the span that AvailableStringEncodings returns valid for the whole run.
constexpr auto kAvailableList = [] {
  std::array<StringEncoding, std::size(kAvailableEncodings)> list{};
  for (size_t index = 0; index < list.size(); ++index) {
    list[index] = kAvailableEncodings[index].encoding;
  }
  return list;
}();

const AvailableEncoding *findAvailable(StringEncoding encoding) {
  for (const AvailableEncoding &entry : kAvailableEncodings) {
    if (entry.encoding == encoding) return &entry;
  }
  return nullptr;
}

std::optional<std::u16string> decodeWithTable(std::span<const uint8_t> bytes,
                                              StringEncoding encoding) {
  const char16_t *upperHalf = nullptr;
  for (const SingleByteEncodingTable &table : SingleByteEncodingTables()) {
    if (table.encoding == encoding) upperHalf = table.upperHalf;
  }
  // Still null when no table carries this encoding's number.
  if (upperHalf == nullptr) return std::nullopt;
  std::u16string text;
  text.reserve(bytes.size());
  for (uint8_t byte : bytes) {
    // The lower half is taken as ASCII and only the upper half is looked up, at indexes 0 to 127:
    // byte 0x8E reads entry 14.
    char16_t unit = byte < 0x80 ? char16_t(byte) : upperHalf[byte - 0x80];
    if (unit == kNoCharacter) return std::nullopt;
    text.push_back(unit);
  }
  return text;
}

// Closes an iconv descriptor when the scope ends.
class Converter {
 public:
  // Naming the byte order makes iconv write no byte-order mark and fixes the low byte first, which
  // the joining loop in decodeWithIconv relies on.
  explicit Converter(const char *from) : handle_(iconv_open("UTF-16LE", from)) {}
  // A copy would close the same descriptor a second time.
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
  ~Converter() {
    if (isOpen()) iconv_close(handle_);
  }
  // iconv_open reports failure as (iconv_t)-1, not null, and such a handle must not reach iconv or
  // iconv_close.
  bool isOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t handle() const { return handle_; }

 private:
  iconv_t handle_;
};

std::optional<std::u16string> decodeWithIconv(std::span<const uint8_t> bytes,
                                              const char *iconvName) {
  Converter converter(iconvName);
  if (!converter.isOpen()) return std::nullopt;
  // iconv takes a pointer to non-const char, so it is given a copy of the bytes.
  std::vector<char> input(bytes.begin(), bytes.end());
  // Room for two UTF-16 units per byte; grown when a conversion needs more.
  std::vector<char> output(bytes.size() * 4 + 16);
  char *inputPosition = input.data();
  size_t inputLeft = input.size();
  size_t produced = 0;
  // The conversion has two phases: first the input is consumed, then a call with null input
  // flushes the converter. Some converters, in glibc those for CP1255 and CP1258, hold back a
  // letter in case a combining mark follows; without the flush a final letter could be lost.
  bool flushing = false;
  for (;;) {
    // Worked out afresh on each pass, because the resize below may move the buffer.
    char *outputPosition = output.data() + produced;
    size_t outputLeft = output.size() - produced;
    size_t result =
        flushing
            ? iconv(converter.handle(), nullptr, nullptr, &outputPosition, &outputLeft)
            : iconv(converter.handle(), &inputPosition, &inputLeft, &outputPosition, &outputLeft);
    // Updated before the result is examined: a call that stops with E2BIG has already written some
    // output and advanced the input position, so the next pass carries on from both.
    produced = output.size() - outputLeft;
    if (result != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno != E2BIG) return std::nullopt;  // invalid or incomplete sequence
    // The buffer starts with at least 16 bytes, so doubling always makes room. The phase is
    // unchanged, and the same kind of call is repeated.
    output.resize(output.size() * 2);
  }
  std::u16string text;
  text.reserve(produced / 2);
  for (size_t index = 0; index + 1 < produced; index += 2) {
    // Joins low and high byte whatever the host's byte order: E4 00 gives U+00E4. The casts to
    // uint8_t stop a negative char from spreading its sign bits over the other byte.
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(output[index]) |
                                         static_cast<uint8_t>(output[index + 1]) << 8));
  }
  return text;
}

// Expects a Mac encoding, as macEncodingOfScript returns it; a DOS or Windows number gives false
// even for a Latin code page.
bool isLatinScript(StringEncoding encoding) {
  switch (encoding) {
    case kStringEncodingMacRoman:
    case kStringEncodingMacCentralEuropeanRoman:
    case kStringEncodingMacVietnamese:
    case kStringEncodingMacTurkish:
    case kStringEncodingMacCroatian:
    case kStringEncodingMacIcelandic:
    case kStringEncodingMacRomanian:
    case kStringEncodingMacCeltic:
    case kStringEncodingMacGaelic:
      return true;
    default:
      return false;
  }
}

// The Mac encoding of the script that `encoding` writes, or invalid.
StringEncoding macEncodingOfScript(StringEncoding encoding) {
  if (encoding <= kStringEncodingMacGaelic) return encoding;
  switch (encoding) {
    case kStringEncodingISOLatin1:
    case kStringEncodingASCII:
    case kStringEncodingUTF8:
    case kStringEncodingDOSLatinUS:
    case kStringEncodingDOSLatin1:
    case kStringEncodingDOSPortuguese:
    case kStringEncodingDOSCanadianFrench:
    case kStringEncodingDOSNordic:
    case kStringEncodingWindowsLatin1:
      return kStringEncodingMacRoman;
    case kStringEncodingDOSIcelandic:
      return kStringEncodingMacIcelandic;
    case kStringEncodingDOSLatin2:
    case kStringEncodingDOSBalticRim:
    case kStringEncodingWindowsLatin2:
    case kStringEncodingWindowsBalticRim:
      return kStringEncodingMacCentralEuropeanRoman;
    case kStringEncodingDOSCyrillic:
    case kStringEncodingDOSRussian:
    case kStringEncodingWindowsCyrillic:
      return kStringEncodingMacCyrillic;
    case kStringEncodingDOSGreek:
    case kStringEncodingDOSGreek1:
    case kStringEncodingDOSGreek2:
    case kStringEncodingWindowsGreek:
      return kStringEncodingMacGreek;
    case kStringEncodingDOSTurkish:
    case kStringEncodingWindowsLatin5:
      return kStringEncodingMacTurkish;
    case kStringEncodingDOSHebrew:
    case kStringEncodingWindowsHebrew:
      // The Mac encodings for Hebrew, Arabic, Vietnamese and Thai have no row in
      // kAvailableEncodings, so a result from here is not necessarily one that DecodeString
      // accepts.
      return kStringEncodingMacHebrew;
    case kStringEncodingDOSArabic:
    case kStringEncodingWindowsArabic:
      return kStringEncodingMacArabic;
    case kStringEncodingWindowsVietnamese:
      return kStringEncodingMacVietnamese;
    case kStringEncodingDOSThai:
      return kStringEncodingMacThai;
    case kStringEncodingDOSJapanese:
      return kStringEncodingMacJapanese;
    case kStringEncodingDOSChineseSimplified:
      return kStringEncodingMacChineseSimplified;
    case kStringEncodingDOSKorean:
    case kStringEncodingWindowsKoreanJohab:
      return kStringEncodingMacKorean;
    case kStringEncodingDOSChineseTraditional:
      return kStringEncodingMacChineseTraditional;
    default:
      return kStringEncodingInvalid;
  }
}

}  // namespace

std::span<const StringEncoding> AvailableStringEncodings() { return kAvailableList; }

bool IsAvailableStringEncoding(StringEncoding encoding) {
  return findAvailable(encoding) != nullptr;
}

StringEncoding SystemStringEncoding() { return kStringEncodingMacRoman; }

bool NearestMacTextEncodings(StringEncoding encoding, StringEncoding *best,
                             StringEncoding *alternate) {
  *best = macEncodingOfScript(encoding);
  *alternate = kStringEncodingInvalid;
  // Both outputs are already written at this point, so a caller sees kStringEncodingInvalid in
  // each after a failure.
  if (*best == kStringEncodingInvalid) return false;
  // Tests the Mac result rather than the argument: DOS Nordic maps to Mac Roman and so gets Mac
  // Roman as both best and alternate, while Windows Cyrillic gets no alternate.
  if (isLatinScript(*best)) *alternate = kStringEncodingMacRoman;
  return true;
}

std::optional<std::u16string> DecodeString(std::span<const uint8_t> bytes,
                                           StringEncoding encoding) {
  const AvailableEncoding *entry = findAvailable(encoding);
  if (entry == nullptr) return std::nullopt;
  // Comes after the availability check, so empty bytes in an unavailable encoding still give
  // nothing rather than an empty text.
  if (bytes.empty()) return std::u16string();
  if (entry->iconvName == nullptr) return decodeWithTable(bytes, encoding);
  return decodeWithIconv(bytes, entry->iconvName);
}

}  // namespace ardix::platform
