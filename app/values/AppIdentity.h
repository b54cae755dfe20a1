#pragma once

// Facts about the running application that many parts of the shell need: the
// product name in its forms, the URL scheme, the application id, the product
// page and the bundle's version strings. They follow the edition chosen at
// start-up (the main bundle's name).

#include <cstdint>
#include <optional>
#include <string>

namespace AppIdentity {

// The main bundle's name: "Ardix", "Belvo", ...
std::string productName();
// The product name with every space replaced by "-" ("Alpha Beta" gives
// "Alpha-Beta").
std::string hyphenatedProductName();
// The first blank-separated word of the product name.
std::string firstWordOfProductName();
// The application's URL scheme: the first word in lower case.
std::string urlScheme();
// The application id: the family prefix, ".", the name in lower case. It
// names the settings stores and the desktop entry.
std::string applicationIdentifier();
// The folder name of the application's web pages: the product name with
// blanks replaced by "-", in lower case.
std::string webFolderName();
// The maker's site base (a build option); none when the build has none, and
// then the maker's web addresses are absent.
std::optional<std::string> makerSiteBase();
// The product page: the maker's product pages base, "/products/", the first
// word and "/", all in lower case; none without a maker's site.
std::optional<std::string> productPageURL();

// The project version, as the bundle's short version string.
std::optional<std::string> bundleShortVersion();
// The bundle's build number.
std::optional<int64_t> bundleBuildNumber();

// The pure rules behind the values above.
std::string hyphenated(const std::string &name);
std::string firstWord(const std::string &name);
std::optional<std::string> productPageURL(const std::string &siteBase, const std::string &name);
// A whole decimal number with an optional leading "+" or "-", digits only,
// without overflow; none otherwise ("1234" gives 1234, "12.3" none).
std::optional<int64_t> parseBuildNumber(const std::string &text);

}  // namespace AppIdentity
