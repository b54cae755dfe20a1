/*
 * Looks up and fills the texts shown to the user, and compares the preferred interface language
 * with US English.
 */
#include "bridge/facade/DSLocalizedString.h"

#include <cctype>

#include "platform/SystemEnvironment.h"

// A null key gives the empty text, so DSLocalizedNumbered accepts one too.
std::string DSLocalizedString(const char *key) {
  return key != nullptr ? std::string(key) : std::string();
}

std::string DSLocalizedNumbered(const char *key, uint32_t number) {
  std::string text = DSLocalizedString(key);
  if (const size_t at = text.find("%d"); at != std::string::npos)
    text.replace(at, 2, std::to_string(number));
  return text;
}

// "en-US" becomes "en_us" and matches; "en", "en-GB" or no preferred language answers false.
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
