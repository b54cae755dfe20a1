/*
 * Carries out the help commands: web pages, the update check, support requests and the onboarding
 * reset. Page commands build an optional address and leave it to openWebPage to open it or to tell
 * the user that none is configured. checkForUpdate and contactSupport compare the notification
 * manager's current release with this build, and go on to a web page or the support form when
 * there is nothing to compare. The manager pointer may be null in both.
 */
#include "app/start/HelpActions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "app/shell/Alerts.h"
#include "app/shell/HelpHandler.h"
#include "app/start/NotificationManager.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/URLComponents.h"
#include "app/values/UserDefaults.h"
#include "platform/UTF8.h"

namespace HelpActions {

namespace {

// The URL with the query item "src" = the hyphenated product name in lower
// case.
std::optional<std::string> withSource(const std::optional<std::string> &url) {
  if (!url) return std::nullopt;
  auto components = URLComponents::parse(*url);
  // Text that does not parse is returned unchanged, so the page can still be opened, only without
  // the source item.
  if (!components) return url;
  std::vector<URLQueryItem> items = components->queryItems().value_or(std::vector<URLQueryItem>{});
  // Any "src" already present goes first, so exactly one remains, at the end: "?src=a&x=1" keeps
  // x=1 and then gets the new src.
  items.erase(std::remove_if(items.begin(), items.end(),
                             [](const URLQueryItem &item) { return item.name == "src"; }),
              items.end());
  items.push_back({"src", ardix::platform::ASCIILowerCase(AppIdentity::hyphenatedProductName())});
  components->setQueryItems(items);
  return components->string();
}

std::optional<std::string> siteBase() {
  std::optional<std::string> base = AppIdentity::makerSiteBase();
  // Callers append paths that begin with a slash; without this trim a base ending in "/" would
  // give "//products/evrith/".
  if (base) {
    while (!base->empty() && base->back() == '/') base->pop_back();
  }
  return base;
}

NotificationManager *sharedManager() {
  // Asks sharedExists first and gives null when there is no manager; checkForUpdate treats that
  // like having no known release.
  return NotificationManager::sharedExists() ? &NotificationManager::shared() : nullptr;
}

}  // namespace

void openWebPage(const std::optional<std::string> &url) {
  // A missing address is answered with an alert, so a command whose page is not configured does
  // not appear dead.
  if (!url) {
    showAlert(ui::AlertStyle::informational, "No Web Address",
              formatText("No web address is configured for this page of %@.",
                         {AppIdentity::productName()}));
    return;
  }
  ui::current().openURI(*url);
}

void showManual(const std::optional<std::string> &helpAnchor) {
  std::optional<std::string> page = DocumentationUtil::documentationURL(std::nullopt);
  if (helpAnchor) {
    // The general manual page stays in place when the anchor has no page of its own.
    if (const auto anchored = HelpHandler::documentationURL(*helpAnchor)) page = anchored;
  }
  openWebPage(page);
}

void showTutorials() {
  const std::optional<std::string> product = AppIdentity::productPageURL();
  // Joined without a slash, so the result is a sub-page only if the product page's address ends in
  // one.
  openWebPage(
      withSource(product ? std::optional<std::string>(*product + "tutorials") : std::nullopt));
}

void showEvrith() {
  const std::optional<std::string> base = siteBase();
  openWebPage(
      withSource(base ? std::optional<std::string>(*base + "/products/evrith/") : std::nullopt));
}

void resetOnboarding() {
  UserDefaults::onboarding().resetStoredValues();
  ui::log("action", {{"call", std::string("resetOnboarding")}});
}

std::optional<std::string> releaseNotesURL() {
  // The notices server is preferred; the maker's site is used only when there is no such server.
  std::optional<std::string> base = NotificationManager::noticesServer();
  if (!base) base = siteBase();
  if (!base) return std::nullopt;
  return *base + NotificationManager::noticesPath("release_notes/");
}

void checkForUpdate(NotificationManager *manager) {
  // Null stands for both cases, no manager and no known release, so one test below covers them.
  const auto *release =
      manager != nullptr && manager->currentRelease() ? &*manager->currentRelease() : nullptr;
  const std::optional<std::string> version = AppIdentity::bundleShortVersion();
  const std::optional<int64_t> build = AppIdentity::bundleBuildNumber();
  // With the release, the version or the build number unknown there is nothing to compare, so the
  // release notes are opened instead.
  if (release == nullptr || !version || !build) {
    openWebPage(releaseNotesURL());
    return;
  }
  const std::string product = AppIdentity::productName();
  // Build numbers decide, not version texts. With this build at 120, a release of 120 is up to
  // date, 110 means a pre-release is running, and 130 falls through to the notification at the
  // end.
  if (release->buildNumber == *build) {
    ui::Alert alert;
    alert.style = ui::AlertStyle::informational;
    alert.message = "You are up-to-date!";
    alert.informative =
        formatText("%@ v%@ is currently the newest version available.", {product, *version});
    alert.buttons = {"OK"};
    ui::current().runAlert(alert);
    return;
  }
  if (release->buildNumber < *build) {
    ui::Alert alert;
    alert.style = ui::AlertStyle::informational;
    alert.message = "You are running a Pre-Release!";
    alert.informative = formatText(
        "%@ v%@ is newer than what is currently available. Are you a time traveler or spy?",
        {product, *version});
    alert.buttons = {"Yes", "Time Traveler"};
    alert.keyEquivalents = {"", "t"};
    // The response is not used; both buttons just close the alert.
    ui::current().runAlert(alert);
    return;
  }
  // Reached only with a newer release, so manager cannot be null here: a null manager left release
  // null and returned above. The notification is set before it is shown.
  manager->setNotificationToShow(release->notification);
  manager->showNotification();
}

void checkForUpdate() { checkForUpdate(sharedManager()); }

// The support form's platform item names the system the program runs on:
// "Linux" and the distribution's VERSION_ID from os-release, where a macOS
// build would give "macOS" and its version.
std::string platformName(const std::string &osRelease) {
  std::istringstream lines(osRelease);
  std::string line;
  std::string version;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 tests for a prefix only, and 11 is the length of
    // "VERSION_ID=". The line VERSION_ID="22.04" gives 22.04 and so "Linux 22.04". If the key is
    // repeated, the last line wins.
    if (line.rfind("VERSION_ID=", 0) != 0) continue;
    version = line.substr(11);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (version.size() >= 2 && (version.front() == '"' || version.front() == '\'') &&
        version.back() == version.front()) {
      version = version.substr(1, version.size() - 2);
    }
  }
  return version.empty() ? "Linux" : "Linux " + version;
}

std::string platformName() {
  for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    // The first file that opens settles the result, even if it has no VERSION_ID; the second path
    // is tried only when the first cannot be opened.
    if (!file) continue;
    std::stringstream text;
    text << file.rdbuf();
    return platformName(text.str());
  }
  return "Linux";
}

std::string supportRequestURL(const std::string &siteBase,
                              const std::optional<std::string> &problemDescription,
                              bool featureRequest, const std::string &platform) {
  const std::string dashed = AppIdentity::hyphenatedProductName();
  std::string description;
  if (problemDescription) {
    std::string code = *problemDescription;
    // The cast to unsigned char matters because toupper is undefined for negative values, which
    // bytes above 127 can be in a plain char. With the hyphenated name "My-App", the code "e12"
    // becomes "{My-App Error: E12}".
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    description = "{" + dashed + " Error: " + code + "}";
  }
  std::string query = "product=" + AppIdentity::productName() +
                      "&productVersion=" + AppIdentity::bundleShortVersion().value_or("") +
                      "&platform=" + platform + "&problemDescription=" + description +
                      "&src=" + dashed;
  if (featureRequest) query += "&problemType=Feature%20Request";
  // The characters a URL host allows stay; everything else is encoded, the
  // percent sign included.
  std::string base = siteBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The query is encoded once as a whole, so "&" and "=" must be in the allowed set to survive as
  // separators. The space in "Linux 22.04" becomes %20, and the braces around the error code are
  // encoded too.
  return base + "/support/ticket/?" + percentEncoded(query, "!$&'()*+,;=:[]");
}

void openSupportRequest(const std::optional<std::string> &problemDescription, bool featureRequest) {
  const std::optional<std::string> base = siteBase();
  openWebPage(base ? std::optional<std::string>(supportRequestURL(*base, problemDescription,
                                                                  featureRequest, platformName()))
                   : std::nullopt);
}

void contactSupport(const std::optional<std::string> &problemDescription,
                    NotificationManager *manager) {
  const std::optional<int64_t> build = AppIdentity::bundleBuildNumber();
  // The update offer needs a known release with a higher build number than this one. In all other
  // cases, an equal build included, the support form opens straight away.
  if (manager == nullptr || !manager->currentRelease() || !build ||
      manager->currentRelease()->buildNumber <= *build) {
    openSupportRequest(problemDescription, false);
    return;
  }
  // The address is copied out and the callback captures both strings by value, so it does not
  // depend on the manager or the caller's argument still existing when it runs.
  const std::string releasePage = manager->currentRelease()->notification.mURL;
  showAlert(ui::AlertStyle::informational, "An Update is available",
            "A free Update is available. Would you like to try the update before contacting "
            "Norvane Support?",
            std::nullopt, std::string("Download Update\u2026"), std::nullopt,
            [problemDescription, releasePage](int64_t response) {
              // Only the second button leads to the release page; any other response goes on to
              // the support form.
              if (response == ui::kSecondButton) {
                ui::current().openURI(releasePage);
                return;
              }
              openSupportRequest(problemDescription, false);
            });
}

}  // namespace HelpActions

namespace HelpActions {

// Goes through AppSupport, so a newer release is offered before the form opens.
void showSupport() { AppSupport::contactSupport(std::nullopt); }

// Opens the form directly, with no update offer and no error code.
void showSupportFeatureRequest() { openSupportRequest(std::nullopt, true); }

}  // namespace HelpActions

namespace AppSupport {

void contactSupport(const std::optional<std::string> &problemDescription) {
  // A null manager makes the call below skip the update offer and open the support form.
  HelpActions::contactSupport(problemDescription, NotificationManager::sharedExists()
                                                      ? &NotificationManager::shared()
                                                      : nullptr);
}

}  // namespace AppSupport
