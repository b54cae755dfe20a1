#include "engine/idml_writer/output/VKIDMLNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/foundation/strings/VKNumberFormat.h"

std::string VKIDMLFormatHex(int32_t value) {
  char text[kVKNumberTextBufferSize];
  VKFormatHex(static_cast<uint32_t>(value), text);
  return text;
}

std::string VKFormatIDMLNumber(int32_t significantDigits, double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  if (value == 1) return "1";
  if (value == -1) return "-1";

  // Room for "-d.<up to 40 digits>e-308".
  char printed[64];
  int precision = std::clamp(significantDigits, 1, 40);
  auto result = std::to_chars(printed, printed + sizeof printed, value, std::chars_format::general,
                              precision);
  std::string text(printed, result.ec == std::errc() ? result.ptr : printed);

  // The general form drops trailing fraction zeros already; an exponent
  // form ends in exponent digits and keeps its form.
  if (text.find('e') == std::string::npos) {
    size_t separator = text.find_first_of(".,", 1);
    if (separator != std::string::npos) {
      size_t end = text.find_last_not_of('0');
      text.erase(end + 1);
      if (text.size() == separator + 1) text.erase(separator);
    }
  }
  if (text.empty() || text == "-0") return "0";
  return text;
}
