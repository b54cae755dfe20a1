#pragma once

// A dotted application version: major, minor, optional patch, optional
// build. Versions order part by part, an absent part counting as -1, so 1.2
// is below 1.2.0; an absent part equals only an absent part.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/PreferencesStore.h"

struct BundleVersion {
  // Thrown for a text that is no version; carries the text as it stood after
  // "(", blanks and ")" became ".".
  class InvalidStringError : public std::runtime_error {
   public:
    explicit InvalidStringError(const std::string &text)
        : std::runtime_error("invalid version: " + text), text_(text) {}
    const std::string &text() const { return text_; }

   private:
    std::string text_;
  };

  int64_t major = 0;
  int64_t minor = 0;
  std::optional<int64_t> patch;
  std::optional<int64_t> build;

  BundleVersion(int64_t majorPart, int64_t minorPart,
                std::optional<int64_t> patchPart = std::nullopt,
                std::optional<int64_t> buildPart = std::nullopt)
      : major(majorPart), minor(minorPart), patch(patchPart), build(buildPart) {}

  // Reads "1.2", "1.2.3.4", "2025.1 (12)" (the number in parentheses takes
  // the next free part): two to four decimal integers, each with an optional
  // sign; throws InvalidStringError otherwise.
  explicit BundleVersion(const std::string &text);

  // The keyed form {"major", "minor"[, "patch"][, "build"]} as JSON text.
  std::string encoded() const;
  // A version from its keyed form: "major" and "minor" required, "patch"
  // and "build" taken when present; each a whole number. Throws
  // std::invalid_argument for a missing required key or a value of another
  // type.
  static BundleVersion decoded(
      const std::map<std::string, ardix::platform::PreferenceValue> &record);

  std::strong_ordering operator<=>(const BundleVersion &other) const;
  bool operator==(const BundleVersion &other) const = default;
};
