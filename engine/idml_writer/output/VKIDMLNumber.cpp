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

// "00" to "99", two characters a number.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight decimal digits of value (below 10^8), leading zeros included.
[[gnu::always_inline]] inline void printEightDigits(uint32_t value, char *text) {
  const uint32_t high = value / 10000;
  const uint32_t low = value % 10000;
  std::memcpy(text, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(text + 2, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(text + 4, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(text + 6, kDigitPairs + 2 * (low % 100), 2);
}

// The decimal digits of value (1 to 10^16 - 1) without leading zeros, the
// last of them at the end of the sixteen characters at room; where they
// start. Two halves of eight digits each in 32-bit arithmetic, rather
// than a digit pair at a time in 64-bit divisions.
const char *printDigits(uint64_t value, char *room, int32_t *count) {
  printEightDigits(static_cast<uint32_t>(value / 100000000), room);
  printEightDigits(static_cast<uint32_t>(value % 100000000), room + 8);
  // floor(log10(2) * bit length) is the count or one less.
  const int32_t bits = 64 - std::countl_zero(value);
  int32_t digits = (bits * 1233) >> 12;
  digits += value >= kIntegerPowersOfTen[digits] ? 1 : 0;
  *count = digits;
  return room + 16 - digits;
}

// The general form of a value whose text has no exponent (its decimal
// exponent from -4 to precision - 1), for at most 16 digits, worked out
// exactly in integers: the double is m * 2^e, so value * 10^s is
// m * 10^s / 2^-e, whose quotient rounded half to even is the digits.
// Trailing fraction zeros are left out. The length, or 0 where the value
// needs the general form's own way (an exponent, a subnormal, a whole
// number, or digits that do not fit).
int32_t formatFixedExactly(int32_t precision, double value, char *text) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF || precision > 16) return 0;
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int32_t exponent = biased - 1075;
  // Whole numbers have no fraction bits; the caller's integer form or the
  // general form takes them.
  if (exponent >= 0 || exponent < -120) return 0;
  // 2^top <= |value| < 2^(top + 1); the decimal exponent is then one of two
  // values, the estimate corrected below.
  const int32_t top = exponent + 52;
  int32_t decimalExponent = (top * 78913) >> 18;
  const auto shift = static_cast<uint32_t>(-exponent);
  const uint64_t lowest = kIntegerPowersOfTen[precision - 1];
  const uint64_t limit = kIntegerPowersOfTen[precision];
  uint64_t digits = 0;
  unsigned __int128 remainder = 0;
  for (int attempt = 0;; ++attempt) {
    const int32_t scale = precision - 1 - decimalExponent;
    if (decimalExponent < -4 || scale < 0 || scale > 19 || attempt == 2) return 0;
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(mantissa) * kIntegerPowersOfTen[scale];
    const unsigned __int128 quotient = scaled >> shift;
    remainder = scaled - (quotient << shift);
    if (quotient >= limit) {
      ++decimalExponent;
    } else if (quotient < lowest) {
      --decimalExponent;
    } else {
      digits = static_cast<uint64_t>(quotient);
      break;
    }
  }
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (remainder > half || (remainder == half && (digits & 1) != 0)) ++digits;
  if (digits == limit) {
    digits = lowest;
    ++decimalExponent;
    if (decimalExponent >= precision) return 0;
  }

  // Trailing fraction zeros are divided away before printing (most values
  // have few digits, and printing the zeros would cost more than this): the
  // largest of 8, 4, 2 and 1 zeros at a time, never into the whole part.
  // A value whose last digit is not zero, as most of full precision are,
  // has none to strip.
  int32_t strippable = decimalExponent >= 0 ? precision - 1 - decimalExponent : precision - 1;
  if (digits % 10 == 0) {
    for (int32_t step = 8; step > 0; step /= 2) {
      if (step <= strippable && digits % kIntegerPowersOfTen[step] == 0) {
        digits /= kIntegerPowersOfTen[step];
        strippable -= step;
      }
    }
  }
  // digits lies within 1 ... 10^precision - 1 (stripping stops at the
  // first non-zero digit), and precision is at most 16. The digits are
  // copied sixteen bytes at a time, a fixed size, from room padded for it
  // into text, which has room for them: the text is at most 23 characters,
  // the copies reach at most 34 bytes into its 64.
  static_assert(kVKIDMLNumberTextSize >= 2 + 16 + 16);
  char room[32];
  std::memset(room + 16, '0', 16);
  int32_t used = 0;
  const char *printed = printDigits(digits, room, &used);
  char *cursor = text;
  if (value < 0) *cursor++ = '-';
  if (decimalExponent < 0) {
    *cursor++ = '0';
    *cursor++ = '.';
    for (int32_t zero = -1; zero > decimalExponent; --zero) *cursor++ = '0';
    std::memcpy(cursor, printed, 16);
    cursor += used;
  } else {
    const int32_t whole = decimalExponent + 1;
    std::memcpy(cursor, printed, 16);
    cursor += whole;
    if (used > whole) {
      *cursor++ = '.';
      std::memcpy(cursor, printed + whole, 16);
      cursor += used - whole;
    }
  }
  *cursor = 0;
  return static_cast<int32_t>(cursor - text);
}

}  // namespace

int32_t VKFormatIDMLNumberInto(int32_t significantDigits, double value, char *text) {
  auto fixed = [text](std::string_view number) {
    std::memcpy(text, number.data(), number.size());
    text[number.size()] = 0;
    return static_cast<int32_t>(number.size());
  };
  if (value == 0 || !std::isfinite(value)) return fixed("0");
  if (value == 1) return fixed("1");
  if (value == -1) return fixed("-1");

  // At most 40 digits: "-d.<39 digits>e-308" leaves room for the zero.
  const int precision = std::clamp(significantDigits, 1, 40);
  // A whole number of at most precision digits (at most 15, so exact in a
  // double) prints as the integer it is, which the integer form gives far
  // faster.
  if (const double magnitude = std::fabs(value);
      magnitude < kPowersOfTen[std::min(precision, 15)] && std::trunc(value) == value) {
    const auto result =
        std::to_chars(text, text + kVKIDMLNumberTextSize - 1, static_cast<int64_t>(value));
    *result.ptr = 0;
    return static_cast<int32_t>(result.ptr - text);
  }
  // Most numbers of a document (coordinates, sizes) take the exact integer
  // way, several times faster than the general form's.
  if (const int32_t length = formatFixedExactly(precision, value, text); length > 0) {
    return length;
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
