#include "engine/idml_writer/output/VKIDMLNumber.h"

#include <algorithm>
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

// "00" to "99", two characters a number.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight decimal digits of value (below 10^8), leading zeros included.
// value / 10^6 is taken as a fixed-point number with 32 fraction bits,
// rounded up so that each multiplication by 100 brings the next digit
// pair into the whole part (exact for every value below 10^8): one
// multiplication a pair instead of divisions.
[[gnu::always_inline]] inline void printEightDigits(uint32_t value, char *text) {
  uint64_t fixed = ((value * uint64_t{281474977}) >> 16) + 1;
  std::memcpy(text, kDigitPairs + 2 * (fixed >> 32), 2);
  fixed = static_cast<uint32_t>(fixed) * uint64_t{100};
  std::memcpy(text + 2, kDigitPairs + 2 * (fixed >> 32), 2);
  fixed = static_cast<uint32_t>(fixed) * uint64_t{100};
  std::memcpy(text + 4, kDigitPairs + 2 * (fixed >> 32), 2);
  fixed = static_cast<uint32_t>(fixed) * uint64_t{100};
  std::memcpy(text + 6, kDigitPairs + 2 * (fixed >> 32), 2);
}

// The count decimal digits of value (below 10^count, count at most 16),
// the last of them at the end of the sixteen characters at room; where they
// start. Two halves of eight digits each in 32-bit arithmetic, rather than
// a digit pair at a time in 64-bit divisions.
const char *printDigits(uint64_t value, int32_t count, char *room) {
  printEightDigits(static_cast<uint32_t>(value / 100000000), room);
  printEightDigits(static_cast<uint32_t>(value % 100000000), room + 8);
  return room + 16 - count;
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

  // Trailing fraction zeros are divided away before printing (most values
  // have few digits, and printing the zeros would cost more than this): the
  // largest of 8, 4, 2 and 1 zeros at a time, never into the whole part.
  // A value whose last digit is not zero, as most of full precision are,
  // has none to strip.
  int32_t used = precision;
  int32_t strippable = decimalExponent >= 0 ? precision - 1 - decimalExponent : precision - 1;
  if (digits % 10 == 0) {
    for (int32_t step = 8; step > 0; step /= 2) {
      if (step <= strippable && digits % kIntegerPowersOfTen[step] == 0) {
        digits /= kIntegerPowersOfTen[step];
        strippable -= step;
        used -= step;
      }
    }
  }
  // digits has used digits, the first not zero, and precision is at most
  // 16. The digits are copied sixteen bytes at a time, a fixed size, from
  // room padded for it into text, which has room for them: the text is at
  // most 23 characters, the copies reach at most 34 bytes into its 64.
  static_assert(kVKIDMLNumberTextSize >= 2 + 16 + 16);
  char room[32];
  std::memset(room + 16, '0', 16);
  const char *printed = printDigits(digits, used, room);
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
