/*
 * Two switch tables give an edition its name and its document types, and one atomic holds the
 * edition this process runs as. setCurrentApp changes that value together with the main bundle's
 * name, and openableDocumentTypes reads it to choose between a table row and a list of its own.
 * Until setCurrentApp has run, the answers are those for ardix.
 */
#include "app/shell/VelkAppTool.h"

#include <algorithm>
#include <atomic>

#include "engine/model/VKDocumentTypes.h"
#include "platform/MainBundle.h"

namespace VelkAppTool {

const char *rawValue(App app) {
  switch (app) {
    case App::belvo:
      return "Belvo";
    case App::cantry:
      return "Cantry";
    case App::ardix:
      return "Ardix";
    case App::dorlen:
      return "Dorlen";
    case App::evrith:
      return "Evrith";
  }
  return "";
}

std::optional<App> appFromRawValue(const std::string &text) {
  // Comparing against rawValue keeps both directions in step, but an edition left out of kAllApps
  // would not be found. Case counts: "ardix" gives none, "Ardix" matches.
  for (App app : kAllApps) {
    if (text == rawValue(app)) return app;
  }
  return std::nullopt;
}

std::vector<uint32_t> documentTypes(App app) {
  switch (app) {
    case App::belvo:
      return {kVKDocumentTypeInDesign};
    case App::cantry:
      return {kVKDocumentTypeQuarkXPress};
    case App::ardix:
      return {kVKDocumentTypePDF, kVKDocumentTypeIllustrator};
    case App::dorlen: {
      // Built from the belvo, cantry and ardix rows in that order, so a change to one of them
      // reaches dorlen too. The find keeps a type that two rows share from being listed twice.
      std::vector<uint32_t> types = documentTypes(App::belvo);
      for (App other : {App::cantry, App::ardix}) {
        for (uint32_t type : documentTypes(other)) {
          if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
        }
      }
      return types;
    }
    case App::evrith:
      return {kVKDocumentTypeInDesign,
              kVKDocumentTypeQuarkXPress,
              kVKDocumentTypePDF,
              kVKDocumentTypeIllustrator,
              kVKDocumentTypePhotoshop,
              kVKDocumentTypePhotoshopLarge,
              kVKDocumentTypeTIFF,
              kVKDocumentTypeJPEG,
              kVKDocumentTypeJPEG2000Codestream,
              kVKDocumentTypeStereoscopicJPEG,
              kVKDocumentTypeJPEG2000,
              kVKDocumentTypeMultiPictureJPEG,
              kVKDocumentTypePNG,
              kVKDocumentTypeGIF,
              kVKDocumentTypeBMP};
  }
  return {};
}

namespace {

std::atomic<App> current{App::ardix};

}  // namespace

App currentApp() { return current.load(); }

void setCurrentApp(App app) {
  current.store(app);
  ardix::platform::SetMainBundleName(rawValue(app));
}

}  // namespace VelkAppTool

std::vector<uint32_t> openableDocumentTypes() {
  using VelkAppTool::App;
  const App app = VelkAppTool::currentApp();
  switch (app) {
    case App::ardix:
      // Narrower than ardix's row in documentTypes, which also lists Illustrator.
      return {kVKDocumentTypePDF};
    case App::belvo:
      // Written out rather than taken from belvo's row, so a change to that row has to be repeated
      // here.
      return {kVKDocumentTypeInDesign, kVKDocumentTypeIDML};
    case App::evrith: {
      std::vector<uint32_t> types = VelkAppTool::documentTypes(app);
      types.insert(types.end(), {kVKDocumentTypeIDML, kVKDocumentTypeAffinityPublisher,
                                 kVKDocumentTypePublisher});
      return types;
    }
    case App::cantry:
    case App::dorlen:
      return VelkAppTool::documentTypes(app);
  }
  return {};
}
