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
