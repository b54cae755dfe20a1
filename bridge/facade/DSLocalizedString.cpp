#include "bridge/facade/DSLocalizedString.h"

#include <cctype>

#include "platform/SystemEnvironment.h"

std::string DSLocalizedString(const char *key) {
  return key != nullptr ? std::string(key) : std::string();
}

bool DSCurrentLocaleIsUSEnglish() {
  const std::optional<std::string> language = ardix::platform::PreferredInterfaceLanguage();
  if (!language) return false;
  std::string identifier;
  for (char character : *language) {
    identifier.push_back(
        character == '-' ? '_'
                         : static_cast<char>(std::tolower(static_cast<unsigned char>(character))));
  }
  return identifier == "en_us";
}
