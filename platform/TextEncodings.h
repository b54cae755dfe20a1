#pragma once

// Text encodings named by the classic platform numbers (Mac script encodings
// 0-40, DOS code pages 0x400-0x423, Windows code pages 0x500-0x510) and the
// conversion of bytes in them to UTF-16.
//
// Most encodings are converted by iconv; Mac Greek, Turkish, Croatian,
// Icelandic and Romanian and the DOS Greek (737) and Baltic (775) code pages,
// which glibc lacks or maps wrongly, by tables of our own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ardix::platform {

using StringEncoding = uint32_t;

inline constexpr StringEncoding kStringEncodingInvalid = 0xFFFFFFFF;

inline constexpr StringEncoding kStringEncodingMacRoman = 0;
inline constexpr StringEncoding kStringEncodingMacJapanese = 1;
inline constexpr StringEncoding kStringEncodingMacChineseTraditional = 2;
inline constexpr StringEncoding kStringEncodingMacKorean = 3;
inline constexpr StringEncoding kStringEncodingMacArabic = 4;
inline constexpr StringEncoding kStringEncodingMacHebrew = 5;
inline constexpr StringEncoding kStringEncodingMacGreek = 6;
inline constexpr StringEncoding kStringEncodingMacCyrillic = 7;
inline constexpr StringEncoding kStringEncodingMacDevanagari = 9;
inline constexpr StringEncoding kStringEncodingMacGujarati = 11;
inline constexpr StringEncoding kStringEncodingMacBengali = 13;
inline constexpr StringEncoding kStringEncodingMacThai = 21;
inline constexpr StringEncoding kStringEncodingMacGeorgian = 23;
inline constexpr StringEncoding kStringEncodingMacArmenian = 24;
inline constexpr StringEncoding kStringEncodingMacChineseSimplified = 25;
inline constexpr StringEncoding kStringEncodingMacTibetan = 26;
inline constexpr StringEncoding kStringEncodingMacCentralEuropeanRoman = 29;
inline constexpr StringEncoding kStringEncodingMacVietnamese = 30;
inline constexpr StringEncoding kStringEncodingMacTurkish = 35;
inline constexpr StringEncoding kStringEncodingMacCroatian = 36;
inline constexpr StringEncoding kStringEncodingMacIcelandic = 37;
inline constexpr StringEncoding kStringEncodingMacRomanian = 38;
inline constexpr StringEncoding kStringEncodingMacCeltic = 39;
inline constexpr StringEncoding kStringEncodingMacGaelic = 40;

inline constexpr StringEncoding kStringEncodingISOLatin1 = 0x0201;
inline constexpr StringEncoding kStringEncodingASCII = 0x0600;
inline constexpr StringEncoding kStringEncodingUTF8 = 0x08000100;

inline constexpr StringEncoding kStringEncodingDOSLatinUS = 0x0400;
inline constexpr StringEncoding kStringEncodingDOSGreek = 0x0405;
inline constexpr StringEncoding kStringEncodingDOSBalticRim = 0x0406;
inline constexpr StringEncoding kStringEncodingDOSLatin1 = 0x0410;
inline constexpr StringEncoding kStringEncodingDOSGreek1 = 0x0411;
inline constexpr StringEncoding kStringEncodingDOSLatin2 = 0x0412;
inline constexpr StringEncoding kStringEncodingDOSCyrillic = 0x0413;
inline constexpr StringEncoding kStringEncodingDOSTurkish = 0x0414;
inline constexpr StringEncoding kStringEncodingDOSPortuguese = 0x0415;
inline constexpr StringEncoding kStringEncodingDOSIcelandic = 0x0416;
inline constexpr StringEncoding kStringEncodingDOSHebrew = 0x0417;
inline constexpr StringEncoding kStringEncodingDOSCanadianFrench = 0x0418;
inline constexpr StringEncoding kStringEncodingDOSArabic = 0x0419;
inline constexpr StringEncoding kStringEncodingDOSNordic = 0x041A;
inline constexpr StringEncoding kStringEncodingDOSRussian = 0x041B;
inline constexpr StringEncoding kStringEncodingDOSGreek2 = 0x041C;
inline constexpr StringEncoding kStringEncodingDOSThai = 0x041D;
inline constexpr StringEncoding kStringEncodingDOSJapanese = 0x0420;
inline constexpr StringEncoding kStringEncodingDOSChineseSimplified = 0x0421;
inline constexpr StringEncoding kStringEncodingDOSKorean = 0x0422;
inline constexpr StringEncoding kStringEncodingDOSChineseTraditional = 0x0423;

inline constexpr StringEncoding kStringEncodingWindowsLatin1 = 0x0500;
inline constexpr StringEncoding kStringEncodingWindowsLatin2 = 0x0501;
inline constexpr StringEncoding kStringEncodingWindowsCyrillic = 0x0502;
inline constexpr StringEncoding kStringEncodingWindowsGreek = 0x0503;
inline constexpr StringEncoding kStringEncodingWindowsLatin5 = 0x0504;
inline constexpr StringEncoding kStringEncodingWindowsHebrew = 0x0505;
inline constexpr StringEncoding kStringEncodingWindowsArabic = 0x0506;
inline constexpr StringEncoding kStringEncodingWindowsBalticRim = 0x0507;
inline constexpr StringEncoding kStringEncodingWindowsVietnamese = 0x0508;
inline constexpr StringEncoding kStringEncodingWindowsKoreanJohab = 0x0510;

// The encodings this system can convert, in this fixed order:
//   Mac: Roman, Japanese, Chinese (traditional), Korean, Greek, Cyrillic,
//        Chinese (simplified), Central European Roman, Turkish, Croatian,
//        Icelandic, Romanian;
//   Windows: Latin 1, Latin 2, Cyrillic, Greek, Latin 5, Hebrew, Arabic,
//        Baltic, Vietnamese, Korean (Johab);
//   DOS: Latin US, Greek, Baltic, Latin 1, Greek 1, Latin 2, Cyrillic,
//        Turkish, Portuguese, Icelandic, Hebrew, Canadian French, Arabic,
//        Nordic, Russian, Greek 2, Thai, Japanese, Chinese (simplified),
//        Korean, Chinese (traditional);
//   ISO Latin 1, ASCII, UTF-8.
// Mac Japanese is read as code page 932, Mac Chinese (simplified) as GB 2312
// and Mac Korean as EUC-KR.
std::span<const StringEncoding> AvailableStringEncodings();

bool IsAvailableStringEncoding(StringEncoding encoding);

// The encoding of the system's own texts: Mac Roman.
StringEncoding SystemStringEncoding();

// The Mac encodings nearest to `encoding`: `best` is the Mac encoding of the
// same script (the encoding itself for a Mac encoding) and `alternate` Mac
// Roman for encodings of the Latin script, kStringEncodingInvalid otherwise.
// Returns false, leaving both invalid, for a number that names no encoding
// this system knows.
bool NearestMacTextEncodings(StringEncoding encoding, StringEncoding *best,
                             StringEncoding *alternate);

// The UTF-16 text of `bytes` in `encoding` (no byte-order mark expected), or
// nothing when the encoding is not available or the bytes are not valid in
// it. Empty bytes give an empty text.
std::optional<std::u16string> DecodeString(std::span<const uint8_t> bytes, StringEncoding encoding);

}  // namespace ardix::platform
