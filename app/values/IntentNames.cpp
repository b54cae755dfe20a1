/*
 * Maps an intent value to a label and an image name, and turns the value into decimal text and
 * back.
 */
#include "app/values/IntentNames.h"

#include <charconv>

namespace Intent {

std::string localizedName(uint32_t intent) {
  switch (intent) {
    case 0:
      return "Print";
    case 1:
      return "Web";
    case 2:
      return "Mobile";
    case 3:
      return "Unknown";
    default:
      return "ERROR";
  }
}

std::string imageName(uint32_t intent) {
  switch (intent) {
    case 0:
      return "intent_print";
    case 1:
      return "intent_web";
    case 2:
      return "intent_mobile";
    // Intent 3 lands here too, so it shares its image with values outside the list.
    default:
      return "intent_unknown";
  }
}

std::string encoded(uint32_t intent) { return std::to_string(intent); }

std::optional<uint32_t> decoded(const std::string &text) {
  uint32_t value = 0;
  const char *end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is not a digit, so "2x" yields 2 but leaves ptr
  // before end and is refused.
  if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace Intent
