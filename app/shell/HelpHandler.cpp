/*
 * Turns help anchors into URLs and opens them. An anchor is looked up in kTopicAnchors, its topic
 * gets a page slug from kSlugs, and DocumentationUtil builds the address from the maker's site and
 * the product name. Two preferences anchors bypass the tables and give a URL of the application's
 * own scheme. alertShowHelp then picks the route: own-scheme URLs go to URLSchemeManager in this
 * process, the others to the UI's openURI.
 */
#include "app/shell/HelpHandler.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "app/shell/URLSchemeManager.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/URLComponents.h"
#include "platform/UTF8.h"

namespace {

// The one list of topics: slug searches it and allDocumentationTopics copies its order. A new
// topic needs a row here, in the place it has in the enum, or it is left out of the list and its
// page address ends in "en/topic/".
constexpr std::pair<DocumentationTopic, const char *> kSlugs[] = {
    {DocumentationTopic::settingSystemPrefsOnMacForScripts,
     "setting-system-prefs-on-mac-for-scripts"},
    {DocumentationTopic::systemPrefsSecurityFileFolder, "system-prefs-security-file-folder"},
    {DocumentationTopic::unknownCharactersEditor, "unknown-characters-editor"},
    {DocumentationTopic::couldNotOpenExportedFilesWith, "could-not-open-exported-files-with"},
    {DocumentationTopic::advancedPreferences, "advanced-preferences"},
    {DocumentationTopic::automationPreferences, "automation-preferences"},
    {DocumentationTopic::generalPreferences, "general-preferences"},
    {DocumentationTopic::idml, "idml"},
    {DocumentationTopic::inventory, "inventory"},
    {DocumentationTopic::privacy, "privacy"},
    {DocumentationTopic::reportPreferences, "report-preferences"},
    {DocumentationTopic::openInPreferences, "open-in-preferences"},
    {DocumentationTopic::reportHtmlCustomization, "report-html-customization"},
    {DocumentationTopic::onScreenPreviewLimitations, "on-screen-preview-limitations"},
    {DocumentationTopic::package, "package"},
    {DocumentationTopic::packageIdml, "package-idml"},
    {DocumentationTopic::packageCollectMissing, "package-collect-missing"},
    {DocumentationTopic::packageDuplicateImageError, "package-duplicate-image-error"},
    {DocumentationTopic::packageReportPreviewUnavailable, "package-report-preview-unavailable"},
    {DocumentationTopic::importScriptFailedToOpenFile, "import-script-failed-to-open-file"},
    {DocumentationTopic::openInFailedToOpenFile, "open-in-failed-to-open-file"},
    {DocumentationTopic::preflightModeOverview, "preflight-mode-overview"},
};

// Anchors that name a topic page.
constexpr std::pair<const char *, DocumentationTopic> kTopicAnchors[] = {
    {"sysPrefsSecurityFileFolder", DocumentationTopic::systemPrefsSecurityFileFolder},
    {"openInInDesignFailed", DocumentationTopic::couldNotOpenExportedFilesWith},
    {"manualPrefsOpenIn", DocumentationTopic::advancedPreferences},
    {"manualPrefsAutomation", DocumentationTopic::automationPreferences},
    {"manualPrefsIDML", DocumentationTopic::idml},
    {"manualPrefsPrivacy", DocumentationTopic::privacy},
    {"manualPrefsGeneral", DocumentationTopic::generalPreferences},
    {"manualEvrithScore", DocumentationTopic::preflightModeOverview},
    {"packageReportPreviewUnavailable", DocumentationTopic::packageReportPreviewUnavailable},
    {"packageCollectMissing", DocumentationTopic::packageCollectMissing},
    {"packageDuplicateImageError", DocumentationTopic::packageDuplicateImageError},
    {"manualImpScrFailedToOpenFile", DocumentationTopic::importScriptFailedToOpenFile},
};

}  // namespace

const char *slug(DocumentationTopic topic) {
  for (const auto &[candidate, text] : kSlugs) {
    if (candidate == topic) return text;
  }
  // Reached for a topic without a row; callers get an empty text, never null.
  return "";
}

// The list is built on the first call and lives until the process ends, so the reference may be
// kept.
const std::vector<DocumentationTopic> &allDocumentationTopics() {
  static const std::vector<DocumentationTopic> topics = [] {
    std::vector<DocumentationTopic> all;
    for (const auto &entry : kSlugs) all.push_back(entry.first);
    return all;
  }();
  return topics;
}

namespace DocumentationUtil {

// The hyphenated name serves twice: lower-cased and split at its dashes for the path, and
// unchanged as "src". With the root "R//", the product "Ardix 2025" and the topic idml, the path
// part is "R/docs/ardix/2025/en/topic/idml".
std::string documentationURL(const std::string &siteRoot, const std::string &productName,
                             std::optional<DocumentationTopic> topic) {
  const std::string dashed = AppIdentity::hyphenated(productName);
  std::string productPath = ardix::platform::ASCIILowerCase(dashed);
  // Every dash becomes a path step, also one that the product name had from the start.
  std::replace(productPath.begin(), productPath.end(), '-', '/');
  // Trailing slashes are cut from a copy, since "/docs/" brings its own and a double slash would
  // result.
  std::string root = siteRoot;
  while (!root.empty() && root.back() == '/') root.pop_back();
  const std::string base = root + "/docs/" + productPath + "/";
  std::string url = base;
  if (topic) url += std::string("en/topic/") + slug(*topic);
  auto components = URLComponents::parse(url);
  // If the text does not parse as a URL, the caller still gets an address, but without the topic
  // and the "src" item.
  if (!components) return base;
  components->setQueryItems(std::vector<URLQueryItem>{{"src", dashed}});
  return components->string();
}

std::optional<std::string> documentationURL(std::optional<DocumentationTopic> topic) {
  const std::optional<std::string> site = AppIdentity::makerSiteBase();
  if (!site) return std::nullopt;
  return documentationURL(*site, AppIdentity::productName(), topic);
}

}  // namespace DocumentationUtil

namespace HelpHandler {

std::optional<std::string> documentationURL(const std::string &anchor) {
  // The word is appended directly, so the command URL must end where the pane's name begins.
  if (anchor == "prefsAutomation")
    return URLSchemeManager::commandURL("preferences") + "automation";
  if (anchor == "prefsGeneral") return URLSchemeManager::commandURL("preferences") + "general";
  for (const auto &[name, topic] : kTopicAnchors) {
    // A known anchor returns here even when there is no maker site. The result is then none,
    // without the log entry that an unknown anchor gets.
    if (anchor == name) return DocumentationUtil::documentationURL(topic);
  }
  std::cerr << "Error: Unhandled helpAnchor - " << anchor << "\n";
  ui::log("log", {{"text", "Error: Unhandled helpAnchor - " + anchor}});
  return std::nullopt;
}

bool alertShowHelp(const std::string &anchor) {
  const std::optional<std::string> url = documentationURL(anchor);
  // Covers both an unknown anchor and a topic page without a maker site.
  if (!url) return false;
  // The own scheme comes back to this process's command handler.
  if (URLSchemeManager::isOwnSchemeURL(*url)) {
    // True means that the URL was passed on; what the command did with it is not reported back.
    URLSchemeManager::processURL(*url, URLSchemeManager::Origin::application);
    return true;
  }
  // For any other URL the answer is openURI's own, so false can also come from there.
  return ui::current().openURI(*url);
}

}  // namespace HelpHandler
