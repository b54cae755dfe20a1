#pragma once

// The application's own identity, as an application bundle's information
// dictionary would give it.

#include <optional>
#include <string>

namespace ardix::platform {

// The value of an information key: "CFBundleName" gives the product name,
// "CFBundleVersion" its version; any other key gives nothing.
std::optional<std::string> MainBundleValue(const std::string &key);

}  // namespace ardix::platform
