#include "platform/MainBundle.h"

namespace ardix::platform {

std::optional<std::string> MainBundleValue(const std::string &key) {
  if (key == "CFBundleName") return ARDIX_PRODUCT_NAME;
  if (key == "CFBundleVersion") return ARDIX_PRODUCT_VERSION;
  return std::nullopt;
}

}  // namespace ardix::platform
