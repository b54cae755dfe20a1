#include "app/values/AppIdentity.h"

#include <cctype>
#include <charconv>

#include "platform/MainBundle.h"
#include "platform/UTF8.h"

namespace AppIdentity {

std::string hyphenated(const std::string &name) {
  std::string text = name;
  for (char &character : text) {
    if (character == ' ') character = '-';
  }
  return text;
}

std::string firstWord(const std::string &name) {
  const size_t start = name.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  const size_t end = name.find(' ', start);
  return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<std::string> productPageURL(const std::string &siteBase, const std::string &name) {
  // A base given with its closing "/" (a setting typed as a folder) gives
  // the same address as one without.
  std::string base = siteBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty()) return std::nullopt;
  return ardix::platform::ASCIILowerCase(base + "/products/" + firstWord(name) + "/");
}

std::optional<int64_t> parseBuildNumber(const std::string &text) {
  const char *begin = text.data();
  const char *end = text.data() + text.size();
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return std::nullopt;
  }
  int64_t number = 0;
  const auto result = std::from_chars(begin, end, number);
  if (result.ec != std::errc() || result.ptr != end || begin == end) return std::nullopt;
  return number;
}

// The names are read from the main bundle on every call instead of being
// kept: start-up fixes the bundle name before anything asks, so each call
// gives what a kept copy would, and nothing can hold a stale edition.
std::string productName() {
  return ardix::platform::MainBundleValue("CFBundleName").value_or("Ardix");
}

std::string hyphenatedProductName() { return hyphenated(productName()); }

std::string firstWordOfProductName() { return firstWord(productName()); }

std::string urlScheme() { return ardix::platform::ASCIILowerCase(firstWordOfProductName()); }

std::string applicationIdentifier() {
  return ardix::platform::MainBundleValue("CFBundleIdentifier").value_or("");
}

std::string webFolderName() {
  std::string text = productName();
  for (char &character : text) {
    if (std::isspace(static_cast<unsigned char>(character))) character = '-';
  }
  return ardix::platform::ASCIILowerCase(text);
}

std::optional<std::string> makerSiteBase() {
  const std::string base = ARDIX_MAKER_SITE;
  if (base.empty()) return std::nullopt;
  return base;
}

std::optional<std::string> productPageURL() {
  return productPageURL(makerSiteBase().value_or(""), productName());
}

std::optional<std::string> bundleShortVersion() {
  return ardix::platform::MainBundleValue("CFBundleShortVersionString");
}

std::optional<int64_t> bundleBuildNumber() {
  const std::optional<std::string> text = ardix::platform::MainBundleValue("CFBundleVersion");
  if (!text) return std::nullopt;
  return parseBuildNumber(*text);
}

}  // namespace AppIdentity
