#include "platform/SystemEnvironment.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/utsname.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace ardix::platform {
namespace {

// The value of the first of the locale variables that is set and not empty.
std::string_view firstLocaleSetting() {
  if (const char *languages = std::getenv("LANGUAGE"); languages != nullptr && *languages) {
    std::string_view list(languages);
    return list.substr(0, list.find(':'));
  }
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *value = std::getenv(name);
    if (value != nullptr && *value) return value;
  }
  return {};
}

// Reads a run of decimal digits at `position`, moving past them and one
// following separator; 0 when there are none. Stops before int overflows.
int readNumber(std::string_view text, size_t *position) {
  int value = 0;
  while (*position < text.size() && text[*position] >= '0' && text[*position] <= '9') {
    if (value <= 100000) value = value * 10 + (text[*position] - '0');
    ++*position;
  }
  if (*position < text.size() && text[*position] == '.') ++*position;
  return value;
}

// Whether the environment names a locale other than C or POSIX for the
// category, in the C library's order: LC_ALL, the category, LANG.
bool namesLocaleFor(const char *category) {
  for (const char *name : {"LC_ALL", category, "LANG"}) {
    const char *value = std::getenv(name);
    if (value == nullptr || *value == 0) continue;
    const std::string_view setting(value);
    return setting != "C" && setting != "POSIX" && setting.substr(0, 2) != "C.";
  }
  return false;
}

// A locale object for one category, taken from the environment as the C
// library resolves it; freed on scope exit. Null when it is not installed.
class CategoryLocale {
 public:
  explicit CategoryLocale(int mask) : locale_(newlocale(mask, "", static_cast<locale_t>(0))) {}
  ~CategoryLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  CategoryLocale(const CategoryLocale &) = delete;
  CategoryLocale &operator=(const CategoryLocale &) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

// The language tag of a locale setting: codeset and modifier dropped, "_" to "-".
std::optional<std::string> tagOfSetting(std::string_view setting) {
  setting = setting.substr(0, setting.find_first_of(".@"));
  if (setting.empty() || setting == "C" || setting == "POSIX") return std::nullopt;
  std::string tag(setting);
  for (char &character : tag) {
    if (character == '_') character = '-';
  }
  return tag;
}

}  // namespace

std::optional<std::string> RegionLocaleTag() {
  for (const char *name : {"LC_ALL", "LANG"}) {
    const char *value = std::getenv(name);
    if (value != nullptr && *value) return tagOfSetting(value);
  }
  return std::nullopt;
}

std::optional<PaperMillimetres> LocalePaperSize() {
  if (!namesLocaleFor("LC_PAPER")) return std::nullopt;
  CategoryLocale locale(LC_PAPER_MASK);
  if (locale.get() == static_cast<locale_t>(0)) return std::nullopt;
  // These two items carry an integer in the pointer's place.
  const auto width =
      static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale.get())));
  const auto height =
      static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, locale.get())));
  if (width <= 0 || height <= 0) return std::nullopt;
  return PaperMillimetres{width, height};
}

std::optional<bool> LocaleUsesMetricUnits() {
  if (!namesLocaleFor("LC_MEASUREMENT")) return std::nullopt;
  CategoryLocale locale(LC_MEASUREMENT_MASK);
  if (locale.get() == static_cast<locale_t>(0)) return std::nullopt;
  const char *measurement = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale.get());
  if (measurement == nullptr) return std::nullopt;
  // 1 is metric, 2 is US customary.
  return measurement[0] != 2;
}

std::optional<std::string> PreferredInterfaceLanguage() {
  return tagOfSetting(firstLocaleSetting());
}

OperatingSystemVersion CurrentOperatingSystemVersion() {
  utsname system{};
  if (uname(&system) != 0) return {};
  std::string_view release(system.release);
  size_t position = 0;
  OperatingSystemVersion version;
  version.major = readNumber(release, &position);
  version.minor = readNumber(release, &position);
  version.patch = readNumber(release, &position);
  return version;
}

}  // namespace ardix::platform
