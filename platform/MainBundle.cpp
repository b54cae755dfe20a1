#include "platform/MainBundle.h"

#include <cctype>

namespace ardix::platform {
namespace {

std::string &bundleName() {
  static std::string name = ARDIX_PRODUCT_NAME;
  return name;
}

std::string lowerCase(std::string text) {
  for (char &character : text) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return text;
}

}  // namespace

std::optional<std::string> MainBundleValue(const std::string &key) {
  if (key == "CFBundleName") return bundleName();
  if (key == "CFBundleIdentifier") {
    return std::string(ARDIX_APPLICATION_ID_PREFIX) + "." + lowerCase(bundleName());
  }
  if (key == "CFBundleShortVersionString") return ARDIX_PRODUCT_VERSION;
  if (key == "CFBundleVersion") return ARDIX_BUILD_NUMBER;
  return std::nullopt;
}

void SetMainBundleName(const std::string &name) { bundleName() = name; }

}  // namespace ardix::platform
