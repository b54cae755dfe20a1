/*
 * Answers from build-time macros and one process-wide name, read afresh on each call, so a rename
 * shows in the next answer.
 */
#include "platform/MainBundle.h"
#include "platform/UTF8.h"

namespace ardix::platform {
namespace {

// Made on first use, so it is ready even for calls during static initialisation.
std::string &bundleName() {
  static std::string name = ARDIX_PRODUCT_NAME;
  return name;
}

}  // namespace

std::optional<std::string> MainBundleValue(const std::string &key) {
  if (key == "CFBundleName") return bundleName();
  if (key == "CFBundleIdentifier") {
    return std::string(ARDIX_APPLICATION_ID_PREFIX) + "." +
           ardix::platform::ASCIILowerCase(bundleName());
  }
  if (key == "CFBundleShortVersionString") return ARDIX_PRODUCT_VERSION;
  if (key == "CFBundleVersion") return ARDIX_BUILD_NUMBER;
  return std::nullopt;
}

void SetMainBundleName(const std::string &name) { bundleName() = name; }

}  // namespace ardix::platform
