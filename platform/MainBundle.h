#pragma once

// The application's own identity, as an application bundle's information
// dictionary would give it. One program serves every edition of the product
// family: start-up names the edition once, before anything reads these
// values, and the name and identifier follow it.

#include <optional>
#include <string>

namespace ardix::platform {

// The value of an information key: "CFBundleName" gives the product name
// (the edition's name, "Ardix" until one is set), "CFBundleIdentifier" the
// application id (the family's reverse-DNS prefix, ".", the name in lower
// case), "CFBundleShortVersionString" the project version and
// "CFBundleVersion" the integer build number as text; any other key gives
// nothing.
std::optional<std::string> MainBundleValue(const std::string &key);

// Makes `name` the bundle name for the rest of the process. Call it once, at
// start-up, before other threads run.
void SetMainBundleName(const std::string &name);

}  // namespace ardix::platform
