/*
 * Turns version text into numbered parts, and moves those parts to and from a keyed record. Text
 * is split into pieces and each piece must pass wholeNumber before it fills a part, so a bad piece
 * throws before the object exists. Ordering is written by hand to stay in step with the defaulted
 * equality.
 */
#include "app/values/BundleVersion.h"

#include <charconv>
#include <vector>

namespace {

// Accepts a piece only if the number uses it up entirely, so "12a", a lone "+" and an overflowing
// number give none. std::from_chars reads "-" but not "+", hence the plus is skipped by hand; the
// second check keeps "+-5" from passing as -5.
std::optional<int64_t> wholeNumber(const std::string &piece) {
  const char *begin = piece.data();
  const char *end = piece.data() + piece.size();
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return std::nullopt;
  }
  int64_t number = 0;
  const auto result = std::from_chars(begin, end, number);
  if (begin == end || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return number;
}

}  // namespace

BundleVersion::BundleVersion(const std::string &text) {
  std::string dotted = text;
  for (char &character : dotted) {
    if (character == '(' || character == ' ' || character == ')') character = '.';
  }
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= dotted.size()) {
    size_t dot = dotted.find('.', start);
    if (dot == std::string::npos) dot = dotted.size();
    // Empty pieces are dropped, so neighbouring separators act as one: "2025.1 (12)" becomes
    // "2025.1..12." and yields 2025, 1 and 12, the last becoming the patch.
    if (dot > start) pieces.push_back(dotted.substr(start, dot - start));
    start = dot + 1;
  }
  if (pieces.size() < 2 || pieces.size() > 4) throw InvalidStringError(dotted);
  std::vector<int64_t> numbers;
  for (const std::string &piece : pieces) {
    const std::optional<int64_t> number = wholeNumber(piece);
    if (!number) throw InvalidStringError(dotted);
    numbers.push_back(*number);
  }
  major = numbers[0];
  minor = numbers[1];
  if (numbers.size() > 2) patch = numbers[2];
  if (numbers.size() > 3) build = numbers[3];
}

std::string BundleVersion::encoded() const {
  std::string text =
      "{\"major\": " + std::to_string(major) + ", \"minor\": " + std::to_string(minor);
  if (patch) text += ", \"patch\": " + std::to_string(*patch);
  if (build) text += ", \"build\": " + std::to_string(*build);
  return text + "}";
}

BundleVersion BundleVersion::decoded(
    const std::map<std::string, ardix::platform::PreferenceValue> &record) {
  const auto part = [&](const char *key, bool required) -> std::optional<int64_t> {
    auto found = record.find(key);
    if (found == record.end()) {
      if (required) throw std::invalid_argument(std::string("missing version part ") + key);
      return std::nullopt;
    }
    // A value held as another type is refused, not converted, even for the optional keys.
    const int64_t *number = std::get_if<int64_t>(&found->second);
    if (number == nullptr)
      throw std::invalid_argument(std::string("version part ") + key + " is no whole number");
    return *number;
  };
  return BundleVersion(*part("major", true), *part("minor", true), part("patch", false),
                       part("build", false));
}

// Compares 1.2 with 1.2.0 as -1 against 0 in the patch, so 1.2 is lower. The two presence checks
// at the end return equal only when operator== also holds.
std::strong_ordering BundleVersion::operator<=>(const BundleVersion &other) const {
  if (auto order = major <=> other.major; order != 0) return order;
  if (auto order = minor <=> other.minor; order != 0) return order;
  if (auto order = patch.value_or(-1) <=> other.patch.value_or(-1); order != 0) return order;
  if (auto order = build.value_or(-1) <=> other.build.value_or(-1); order != 0) return order;
  // Equal numbers: an absent part still differs from a present -1.
  if (auto order = patch.has_value() <=> other.patch.has_value(); order != 0) return order;
  return build.has_value() <=> other.build.has_value();
}
