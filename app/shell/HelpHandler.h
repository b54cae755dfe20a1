#pragma once

// The application's help pages: a help anchor resolves to a topic page of
// the maker's documentation site, or for two anchors to the application's
// own "preferences" URL, which runs in process.

#include <optional>
#include <string>
#include <vector>

enum class DocumentationTopic {
  settingSystemPrefsOnMacForScripts,
  systemPrefsSecurityFileFolder,
  unknownCharactersEditor,
  couldNotOpenExportedFilesWith,
  advancedPreferences,
  automationPreferences,
  generalPreferences,
  idml,
  inventory,
  privacy,
  reportPreferences,
  openInPreferences,
  reportHtmlCustomization,
  onScreenPreviewLimitations,
  package,
  packageIdml,
  packageCollectMissing,
  packageDuplicateImageError,
  packageReportPreviewUnavailable,
  importScriptFailedToOpenFile,
  openInFailedToOpenFile,
  preflightModeOverview,
};

// The topic's page slug ("idml").
const char *slug(DocumentationTopic topic);
// Every topic, in case order.
const std::vector<DocumentationTopic> &allDocumentationTopics();

namespace DocumentationUtil {

// siteRoot, "/docs/", the product path ("Ardix 2025" gives "ardix/2025"),
// "/", and with a topic "en/topic/<slug>"; then "?src=" and the hyphenated
// product name. Without a topic it ends in the product path and "/".
std::string documentationURL(const std::string &siteRoot, const std::string &productName,
                             std::optional<DocumentationTopic> topic);
// The same for this application and the maker's site; none without a site.
std::optional<std::string> documentationURL(std::optional<DocumentationTopic> topic);

}  // namespace DocumentationUtil

namespace HelpHandler {

// The URL a help anchor stands for (compared exactly); none, logged as
// "Error: Unhandled helpAnchor - <anchor>", for an unknown anchor.
std::optional<std::string> documentationURL(const std::string &anchor);
// The alert's help button: opens the anchor's URL (own-scheme URLs run in
// process); false when the anchor gives no URL.
bool alertShowHelp(const std::string &anchor);

}  // namespace HelpHandler
