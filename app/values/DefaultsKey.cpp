/*
 * Converts setting keys, open-in choices and scroll speeds to their stored texts and back. Each
 * reverse lookup compares the text with rawValue of every case, so both directions share one set
 * of words. Matching is exact, including case and blanks.
 */
#include "app/values/DefaultsKey.h"

namespace {

#define ARDIX_DEFAULTS_KEY_TEXT(name) #name,
// Built from the same macro list as the enum, so a key's number is also its index here. A key
// added to that list gets its text without a change in this file.
constexpr std::array<const char *, allDefaultsKeys.size()> kKeyTexts = {
    ARDIX_DEFAULTS_KEYS(ARDIX_DEFAULTS_KEY_TEXT)};
#undef ARDIX_DEFAULTS_KEY_TEXT

struct SpeedRow {
  const char *name;
  double seconds;
};

// Rows must stay in the order of ScrollSpeed, because the enum value is used as the index without
// a range check.
constexpr std::array<SpeedRow, 5> kSpeeds = {
    {{"Slow", 2.0}, {"Normal", 1.0}, {"Fast", 0.5}, {"Very Fast", 0.25}, {"Instant", 0.0}}};

}  // namespace

const char *rawValue(DefaultsKey key) { return kKeyTexts[static_cast<size_t>(key)]; }

std::optional<DefaultsKey> defaultsKeyFromRawValue(const std::string &text) {
  for (DefaultsKey key : allDefaultsKeys) {
    if (text == rawValue(key)) return key;
  }
  return std::nullopt;
}

const char *rawValue(OpenInSelection selection) {
  switch (selection) {
    case OpenInSelection::docVersion:
      return "docVersion";
    case OpenInSelection::systemDefault:
      return "systemDefault";
    case OpenInSelection::specificInstall:
      return "specificInstall";
  }
  // Reached only by a value outside the three enumerators, such as one cast from a number.
  return "";
}

std::optional<OpenInSelection> openInSelectionFromRawValue(const std::string &text) {
  for (OpenInSelection selection : {OpenInSelection::docVersion, OpenInSelection::systemDefault,
                                    OpenInSelection::specificInstall}) {
    if (text == rawValue(selection)) return selection;
  }
  return std::nullopt;
}

const char *rawValue(ScrollSpeed speed) { return kSpeeds[static_cast<size_t>(speed)].name; }

std::string localizedName(ScrollSpeed speed) { return rawValue(speed); }

std::optional<ScrollSpeed> scrollSpeedFromRawValue(const std::string &text) {
  for (ScrollSpeed speed : allScrollSpeeds) {
    if (text == rawValue(speed)) return speed;
  }
  return std::nullopt;
}

std::optional<ScrollSpeed> scrollSpeedFromLocalizedName(const std::string &text) {
  for (ScrollSpeed speed : allScrollSpeeds) {
    if (text == localizedName(speed)) return speed;
  }
  return std::nullopt;
}

double duration(ScrollSpeed speed) { return kSpeeds[static_cast<size_t>(speed)].seconds; }

// "Very Fast" gives 0.25, while "very fast" matches no speed and gives 0.0, the same duration as
// "Instant".
double scrollDuration(const std::optional<std::string> &storedSpeed) {
  if (!storedSpeed) return 0.0;
  const std::optional<ScrollSpeed> speed = scrollSpeedFromRawValue(*storedSpeed);
  return speed ? duration(*speed) : 0.0;
}
