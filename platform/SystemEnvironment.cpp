#include "platform/SystemEnvironment.h"

#include <sys/utsname.h>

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

}  // namespace

std::optional<std::string> PreferredInterfaceLanguage() {
  std::string_view setting = firstLocaleSetting();
  setting = setting.substr(0, setting.find_first_of(".@"));
  if (setting.empty() || setting == "C" || setting == "POSIX") return std::nullopt;
  std::string tag(setting);
  for (char &character : tag) {
    if (character == '_') character = '-';
  }
  return tag;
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
