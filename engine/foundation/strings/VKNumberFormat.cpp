/*
 * Turns integers and doubles into text with std::to_chars, which ignores the locale and writes no
 * terminator, so the 0 is added here. Doubles are first printed in fixed form into a local buffer,
 * then trimmed, and only the final text is copied to the destination.
 */
#include "engine/foundation/strings/VKNumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/foundation/strings/VKCString.h"

namespace {

// Enough for the widest fixed-point double (309 integer digits) with the
// largest number of decimals kept.
constexpr int kMostDecimals = static_cast<int>(kVKCStringMaxLength);
constexpr int kPrintBufferSize = 1 + 309 + 1 + kMostDecimals + 1;

}  // namespace

// The longest text, "-2147483648", has 11 characters and with its 0 fills the 12 bytes exactly.
void VKFormatInt(int32_t value, char *destination) {
  char *end = std::to_chars(destination, destination + kVKNumberTextBufferSize - 1, value).ptr;
  *end = 0;
}

void VKFormatHex(uint32_t value, char *destination) {
  char *end = std::to_chars(destination, destination + kVKNumberTextBufferSize - 1, value, 16).ptr;
  *end = 0;
}

void VKFormatDouble(char *destination, int32_t decimals, double value) {
  if (value == 0 || value == 1 || value == -1) {
    VKStrCopy(destination, value == 0 ? "0" : value == 1 ? "1" : "-1");
    return;
  }

  char printed[kPrintBufferSize];
  int precision = std::clamp(decimals, 0, kMostDecimals);
  auto result = std::to_chars(printed, printed + sizeof printed - 1, value,
                              std::chars_format::fixed, precision);
  int64_t length = result.ec == std::errc() ? result.ptr - printed : 0;
  printed[length] = 0;

  // Drop trailing zeros of the fraction, and its separator when nothing is left.
  int64_t separator = 0;
  for (int64_t index = length - 1; index >= 1 && separator == 0; --index) {
    if (printed[index] == '.' || printed[index] == ',') separator = index;
  }
  // Without a separator zeros are significant: "100" stays, while "2.500" becomes "2.5" and "3.00"
  // becomes "3".
  if (separator != 0) {
    while (length > separator && printed[length - 1] == '0') --length;
    if (length == separator + 1) --length;
    printed[length] = 0;
  }

  // Trimming can leave a signed zero: -0.0001 with 2 decimals prints "-0.00", shrinks to "-0" and
  // ends as "0".
  if (length == 0 || std::strcmp(printed, "0") == 0 || std::strcmp(printed, "-0") == 0) {
    VKStrCopy(destination, "0");
    return;
  }
  VKStrCopyMax(destination, printed);
}
