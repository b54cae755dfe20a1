#pragma once

// The help, support and update actions of the application menu: the
// manual, tutorials, the Evrith page, the update check against the newest
// release the notices feed announced, the support request (which first
// offers a newer release) and the reset of the onboarding pages. Web pages
// lie on the maker's site (a build option); without one the actions say
// that no address is configured.

#include <optional>
#include <string>

class NotificationManager;

namespace HelpActions {

// Opens the page; without an address says so in an alert.
void openWebPage(const std::optional<std::string> &url);

void showManual(const std::optional<std::string> &helpAnchor = std::nullopt);
void showTutorials();
void showEvrith();
void resetOnboarding();
// The release notes: "/notifications/<product>/release_notes/" on the
// notices server, else on the maker's site.
std::optional<std::string> releaseNotesURL();
// The update check against `manager`'s release (none: no feed yet).
void checkForUpdate(NotificationManager *manager);
void checkForUpdate();

// The "platform" item of a support request: "Linux" and the VERSION_ID of
// os-release (of `osRelease`'s text), since the program runs on Linux and
// has no operating-system version of its own to report beyond the
// distribution's.
std::string platformName(const std::string &osRelease);
std::string platformName();
// The support form's address for the site base: the query of product,
// productVersion, platform, problemDescription and src (and for a feature
// request "problemType=Feature%20Request"), percent-encoded as a whole.
std::string supportRequestURL(const std::string &siteBase,
                              const std::optional<std::string> &problemDescription,
                              bool featureRequest, const std::string &platform);
void openSupportRequest(const std::optional<std::string> &problemDescription, bool featureRequest);
// Offers a newer release of `manager` first, then opens the support form.
void contactSupport(const std::optional<std::string> &problemDescription,
                    NotificationManager *manager);

// The menu's support items: the support request with the update offer, and
// the feature request without it.
void showSupport();
void showSupportFeatureRequest();

}  // namespace HelpActions

namespace AppSupport {
// The support request of alerts and windows, with the update offer.
void contactSupport(const std::optional<std::string> &problemDescription);
}  // namespace AppSupport
