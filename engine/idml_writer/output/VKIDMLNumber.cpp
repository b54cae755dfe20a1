#include "engine/idml_writer/output/VKIDMLNumber.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/foundation/strings/VKNumberFormat.h"

std::string VKIDMLFormatHex(int32_t value) {
  char text[kVKNumberTextBufferSize];
  VKFormatHex(static_cast<uint32_t>(value), text);
  return text;
}

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

constexpr uint64_t kIntegerPowersOfTen[] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull,
                                            10000000000000000000ull};

// The eight decimal digits of value (below 10^8), one a byte from the
// first in the lowest byte, as numbers 0 to 9 (not yet characters). The
// value is split into halves of four digits in two 32-bit lanes, each half
// into pairs in 16-bit lanes and each pair into digits in bytes, every lane
// at once in one 64-bit multiplication: x / 100 is (x * 10486) >> 20 below
// 10^4 and x / 10 is (x * 103) >> 10 below 100, and no lane's product
// reaches the next lane.
[[gnu::always_inline]] inline uint64_t eightDigitBytes(uint32_t value) {
  const uint64_t halves = (value / 10000) | (uint64_t{value % 10000} << 32);
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
  const uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
  return tens | ((pairs - tens * 10) << 8);
}

// The sixteen decimal digits of value (below 10^16), leading zeros
// included, as characters at room; how many of them at the end are zeros.
// The last digit is the highest byte of the second group, so a group's
// trailing zero digits are its leading zero bytes (a digit's byte is at
// most 9, so a byte that is not zero keeps its leading zero bits below 8).
[[gnu::always_inline]] inline int32_t printSixteenDigits(uint64_t value, char *room) {
  const uint64_t first = eightDigitBytes(static_cast<uint32_t>(value / 100000000));
  const uint64_t second = eightDigitBytes(static_cast<uint32_t>(value % 100000000));
  constexpr uint64_t kZeroCharacters = 0x3030303030303030ull;
  const uint64_t firstText = first | kZeroCharacters;
  const uint64_t secondText = second | kZeroCharacters;
  std::memcpy(room, &firstText, 8);
  std::memcpy(room + 8, &secondText, 8);
  return second != 0 ? std::countl_zero(second) / 8 : 8 + std::countl_zero(first) / 8;
}

// The general form of a normal value m * 2^e with fraction bits (e from
// -120 to -1, so |value| below 2^53) whose text has no exponent (its
// decimal exponent from -4 to precision - 1), for at most 16 digits,
// worked out exactly in integers: value * 10^s is m * 10^s / 2^-e. One
// product is taken, with one or two digits more than precision; those and
// the bits shifted out round the digits half to even. Trailing fraction
// zeros are left out. The length, or 0 where the value needs the general
// form's own way (an exponent, or a decimal exponent below -4).
int32_t formatFraction(int32_t precision, uint64_t mantissa, int32_t exponent, bool negative,
                       char *text) {
  // 2^top <= |value| < 2^(top + 1), so the decimal exponent is estimate or
  // estimate + 1.
  const int32_t top = exponent + 52;
  const int32_t estimate = (top * 78913) >> 18;
  if (estimate < -5 || estimate >= precision) return 0;
  // value * 10^scale has precision + 1 digits for the decimal exponent
  // estimate, precision + 2 for estimate + 1; scale is at most 21.
  const int32_t scale = precision - estimate;
  const unsigned __int128 product =
      scale <= 19 ? static_cast<unsigned __int128>(mantissa) * kIntegerPowersOfTen[scale]
                  : static_cast<unsigned __int128>(mantissa * kIntegerPowersOfTen[scale - 19]) *
                        kIntegerPowersOfTen[19];
  const auto shift = static_cast<uint32_t>(-exponent);
  // 10^estimate <= 2^top, and 2^top < 10^(estimate + 1), so the whole part
  // lies within 10^precision ... 10^(precision + 2) - 1.
  const auto scaled = static_cast<uint64_t>(product >> shift);
  const bool inexact = (product & ((static_cast<unsigned __int128>(1) << shift) - 1)) != 0;
  int32_t decimalExponent = estimate;
  uint64_t digits = 0;
  uint64_t dropped = 0;
  uint64_t half = 0;
  if (scaled >= kIntegerPowersOfTen[precision + 1]) {
    ++decimalExponent;
    digits = scaled / 100;
    dropped = scaled - digits * 100;
    half = 50;
  } else {
    digits = scaled / 10;
    dropped = scaled - digits * 10;
    half = 5;
  }
  if (decimalExponent < -4) return 0;
  if (dropped > half || (dropped == half && (inexact || (digits & 1) != 0))) ++digits;
  if (digits == kIntegerPowersOfTen[precision]) {
    digits = kIntegerPowersOfTen[precision - 1];
    ++decimalExponent;
  }
  if (decimalExponent >= precision) return 0;

  // digits has precision digits (at most 16), the first not zero, printed
  // at the end of the sixteen characters of room. Trailing fraction zeros
  // are left out, never into the whole part. The digits are copied sixteen
  // bytes at a time, a fixed size, from room padded for it into text, which
  // has room for them: the text is at most 23 characters, the copies reach
  // at most 34 bytes into its 64.
  static_assert(kVKIDMLNumberTextSize >= 2 + 16 + 16);
  char room[32];
  std::memset(room + 16, '0', 16);
  const int32_t trailingZeros = printSixteenDigits(digits, room);
  const int32_t strippable = decimalExponent >= 0 ? precision - 1 - decimalExponent : precision - 1;
  const int32_t used = precision - std::min(trailingZeros, strippable);
  const char *printed = room + 16 - precision;
  char *cursor = text;
  if (negative) *cursor++ = '-';
  if (decimalExponent < 0) {
    *cursor++ = '0';
    *cursor++ = '.';
    for (int32_t zero = -1; zero > decimalExponent; --zero) *cursor++ = '0';
    std::memcpy(cursor, printed, 16);
    cursor += used;
  } else {
    const int32_t wholeDigits = decimalExponent + 1;
    std::memcpy(cursor, printed, 16);
    cursor += wholeDigits;
    if (used > wholeDigits) {
      *cursor++ = '.';
      std::memcpy(cursor, printed + wholeDigits, 16);
      cursor += used - wholeDigits;
    }
  }
  *cursor = 0;
  return static_cast<int32_t>(cursor - text);
}

// A whole number below 10^15 as the integer it is, zero-terminated; its
// length.
int32_t formatWhole(double value, char *text) {
  const auto result =
      std::to_chars(text, text + kVKIDMLNumberTextSize - 1, static_cast<int64_t>(value));
  *result.ptr = 0;
  return static_cast<int32_t>(result.ptr - text);
}

}  // namespace

int32_t VKFormatIDMLNumberInto(int32_t significantDigits, double value, char *text) {
  // At most 40 digits: "-d.<39 digits>e-308" leaves room for the zero.
  const int precision = std::clamp(significantDigits, 1, 40);

  // Most numbers of a document (coordinates, sizes) are normal values with
  // fraction bits or small whole numbers, told apart from the bits and
  // printed exactly in integers, several times faster than the general
  // form.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
  const int32_t exponent = biased - 1075;
  if (biased != 0 && exponent < 0 && exponent >= -120 && precision <= 16) {
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const bool whole = exponent > -53 && (mantissa & ((uint64_t{1} << -exponent) - 1)) == 0;
    if (!whole) {
      const int32_t length = formatFraction(precision, mantissa, exponent, value < 0, text);
      if (length > 0) return length;
    } else if (std::fabs(value) < kPowersOfTen[std::min(precision, 15)]) {
      return formatWhole(value, text);
    }
  }

  auto fixed = [text](std::string_view number) {
    std::memcpy(text, number.data(), number.size());
    text[number.size()] = 0;
    return static_cast<int32_t>(number.size());
  };
  if (value == 0 || !std::isfinite(value)) return fixed("0");
  if (value == 1) return fixed("1");
  if (value == -1) return fixed("-1");
  // A whole number of at most precision digits (at most 15, so exact in a
  // double) prints as the integer it is, which the integer form gives far
  // faster.
  if (const double magnitude = std::fabs(value);
      magnitude < kPowersOfTen[std::min(precision, 15)] && std::trunc(value) == value) {
    return formatWhole(value, text);
  }
  const auto result = std::to_chars(text, text + kVKIDMLNumberTextSize - 1, value,
                                    std::chars_format::general, precision);
  size_t length = result.ec == std::errc() ? static_cast<size_t>(result.ptr - text) : 0;
  const std::string_view printed(text, length);

  // The general form drops trailing fraction zeros already; an exponent
  // form ends in exponent digits and keeps its form.
  if (printed.find('e') == std::string_view::npos) {
    const size_t separator = printed.find_first_of(".,", 1);
    if (separator != std::string_view::npos) {
      // The separator is not a zero, so a last non-zero is found.
      const size_t last = printed.find_last_not_of('0');
      length = last == std::string_view::npos ? 0 : last + 1;
      if (length == separator + 1) length = separator;
    }
  }
  if (length == 0 || length >= static_cast<size_t>(kVKIDMLNumberTextSize) ||
      std::string_view(text, length) == "-0") {
    return fixed("0");
  }
  text[length] = 0;
  return static_cast<int32_t>(length);
}

std::string VKFormatIDMLNumber(int32_t significantDigits, double value) {
  char text[kVKIDMLNumberTextSize];
  const int32_t length = VKFormatIDMLNumberInto(significantDigits, value, text);
  return std::string(text, static_cast<size_t>(length));
}
