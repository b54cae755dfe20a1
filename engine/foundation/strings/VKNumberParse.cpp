#include "engine/foundation/strings/VKNumberParse.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The "C" locale, made once: number texts in documents and settings always
// use '.', whatever locale a front end has set for the process.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

int hexValue(char16_t unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  return -1;
}

// A plain decimal ("-12.5", ".5", "3.") of at most 15 digits: its digits
// as an integer divided by a power of ten. Both are exact doubles and the
// division rounds once, to the same correctly rounded value strtod gives.
// False for any other text, which strtod reads.
bool parsePlainDecimal(const char *text, double *value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMostDigits = 15;
  const bool negative = *text == '-';
  if (negative) ++text;
  uint64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  for (; *text != 0; ++text) {
    if (*text >= '0' && *text <= '9') {
      if (++digitCount > kMostDigits) return false;
      digits = digits * 10 + static_cast<uint64_t>(*text - '0');
      if (inFraction) ++fractionDigits;
    } else if (*text == '.' && !inFraction) {
      inFraction = true;
    } else {
      return false;
    }
  }
  if (digitCount == 0) return false;
  const double magnitude = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
  *value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

double VKParseDouble(const char *text) {
  if (text == nullptr || text[0] == 0) return 0;
  // Numbers in content streams are mostly plain decimals: read without the
  // locale machinery of strtod.
  double value = 0;
  if (parsePlainDecimal(text, &value)) return value;
  return strtod_l(text, nullptr, cLocale());
}

void VKParseInt(const char *text, int32_t *value) {
  if (text == nullptr) {
    *value = 0;
    return;
  }
  long long parsed = strtoll_l(text, nullptr, 10, cLocale());
  *value = static_cast<int32_t>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
}

double VKParseDecimal(const char *bytes, int64_t position, int64_t count) {
  constexpr int kMostFractionDigits = 3;
  if (bytes == nullptr || position < 0) return 0;
  while (bytes[position] == ' ' || bytes[position] == '+') ++position;
  bool negative = bytes[position] == '-';
  if (negative) ++position;

  double integerPart = 0;
  int fraction = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  for (int64_t taken = 0; taken < count; ++taken) {
    char byte = bytes[position + taken];
    if (byte == '.') {
      if (inFraction) break;
      inFraction = true;
    } else if (byte >= '0' && byte <= '9') {
      if (!inFraction) {
        integerPart = integerPart * 10 + (byte - '0');
        continue;
      }
      fraction = fraction * 10 + (byte - '0');
      if (++fractionDigits == kMostFractionDigits) break;
    } else {
      break;
    }
  }

  double value = integerPart;
  if (fractionDigits > 0) value += fraction / std::pow(10.0, fractionDigits);
  return negative ? -value : value;
}

bool VKIsHexDigit(char16_t unit) { return hexValue(unit) >= 0; }

uint8_t VKHexPairToByte(char high, char low) {
  int highValue = std::max(0, hexValue(static_cast<unsigned char>(high)));
  int lowValue = std::max(0, hexValue(static_cast<unsigned char>(low)));
  return static_cast<uint8_t>(highValue * 16 + lowValue);
}
