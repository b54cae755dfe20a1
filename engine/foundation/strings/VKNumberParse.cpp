#include "engine/foundation/strings/VKNumberParse.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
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

}  // namespace

double VKParseDouble(const char *text) {
  if (text == nullptr || text[0] == 0 || std::strcmp(text, "0") == 0) return 0;
  if (std::strcmp(text, "1") == 0 || std::strcmp(text, "1.0") == 0) return 1;
  if (std::strcmp(text, "-1") == 0 || std::strcmp(text, "-1.0") == 0) return -1;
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
