/*
 * Translates between the five applications that can be named and their texts, and makes the worker
 * of each by mapping it to an ApplicationWorkerKind. rawValue holds the texts, and the exact
 * lookup searches through it, so the two directions cannot disagree.
 */
#include "app/open_in/OpenInApp.h"

#include <algorithm>
#include <cctype>

#include "app/open_in/ApplicationWorkers.h"

const char *rawValue(OpenInApp app) {
  switch (app) {
    case OpenInApp::inDesign:
      return "Adobe InDesign";
    case OpenInApp::quarkXPress:
      return "QuarkXPress";
    case OpenInApp::affinityPub:
      return "Affinity Publisher";
    case OpenInApp::acrobat:
      return "Adobe Acrobat";
    case OpenInApp::illustrator:
      return "Adobe Illustrator";
  }
  return "";
}

std::optional<OpenInApp> openInAppFromRawValue(const std::string &text) {
  for (OpenInApp app : kAllOpenInApps) {
    if (text == rawValue(app)) return app;
  }
  return std::nullopt;
}

std::optional<OpenInApp> openInAppFromAppName(const std::string &name) {
  if (std::optional<OpenInApp> exact = openInAppFromRawValue(name)) return exact;
  std::string lower = name;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which the
  // bytes of non-ASCII names can be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::pair<const char *, OpenInApp> kWords[] = {
      {"indesign", OpenInApp::inDesign},
      {"quarkxpress", OpenInApp::quarkXPress},
      {"publisher", OpenInApp::affinityPub},
      {"acrobat", OpenInApp::acrobat},
      {"illustrator", OpenInApp::illustrator}};
  // The first word found wins, so the order decides for a name holding two of them. "Adobe
  // InDesign 2024" is no raw value but contains "indesign"; "Adobe Photoshop" contains none of the
  // words.
  for (const auto &[word, app] : kWords) {
    if (lower.find(word) != std::string::npos) return app;
  }
  return std::nullopt;
}

std::shared_ptr<OpenInWorker> makeWorker(OpenInApp app,
                                         std::shared_ptr<const OpenInEnvironment> environment) {
  switch (app) {
    case OpenInApp::inDesign:
      return makeApplicationWorker(ApplicationWorkerKind::inDesign, std::move(environment));
    case OpenInApp::quarkXPress:
      return makeApplicationWorker(ApplicationWorkerKind::quarkXPress, std::move(environment));
    case OpenInApp::affinityPub:
      return makeApplicationWorker(ApplicationWorkerKind::affinityPublisher,
                                   std::move(environment));
    case OpenInApp::acrobat:
      return makeApplicationWorker(ApplicationWorkerKind::acrobat, std::move(environment));
    case OpenInApp::illustrator:
      return makeApplicationWorker(ApplicationWorkerKind::illustrator, std::move(environment));
  }
  // Unlike makeApplicationWorker, a value outside the enumeration gives a null pointer here.
  return nullptr;
}
