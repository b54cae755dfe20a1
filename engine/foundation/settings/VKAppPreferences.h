#pragma once

// The engine's settings: every setting as a typed field, filled from the
// defaults and then from the preferences store through the shared
// VKPreferences. A settings object is a snapshot: it is read once, when it is
// made, and changes to its fields are not written back.

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

// The domain every creator passes: the running edition's application id
// ("com.norvane.ardix", ...), so that each edition keeps its engine settings
// in the same store as its own. Values kept under the former domain
// (kVKFormerPreferencesDomain) are taken over when the store is opened.
std::string VKPreferencesDomain();
// The library name every creator passes.
constexpr const char *kVKLibraryName = "DEZuvadudeDar";

// Where a floating panel sits.
struct VKPanelFrame {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class VKAppPreferences : public VKObject {
 public:
  // A new settings object (count 1) loaded from domain; its status is -1.
  static VKAppPreferences *create(const char *domain, const char *libraryName);

  // Makes the shared VKPreferences for domain when there is none yet (a later
  // domain is ignored), sets every default and reads every stored setting.
  void load(const char *domain, const char *libraryName);

  // Not stored.
  int32_t previewModeActive = 0;
  double reservedNumber = 0;
  int32_t reservedFlag = 0;

  int32_t allowEdit = 0;
  int32_t allowSelecting = 0;
  int32_t outFolderSel = 0;
  VKRef<VKString> otherFolder;
  int32_t replace = 0;
  // Low-resolution preview extract mode: -1, 1 or 2.
  int32_t previews = 0;
  int32_t linktolores = 0;
  // Not stored; absent unless a conversion sets it.
  VKRef<VKString> relinkImagesPath;
  int32_t playsound = 0;
  VKRef<VKString> soundfile;
  int32_t reveal = 0;
  int32_t launchApp = 0;
  int32_t saveDocument = 0;
  // Not stored.
  int32_t ungroupItems = 0;
  int32_t mUnits = 0;
  int32_t numDecimals = 0;
  int32_t showRulers = 0;
  int32_t showAnnotTools = 0;
  int32_t showThumbnails = 0;
  double thumbnailsWidth = 0;
  int32_t useSectionFormat = 0;
  int32_t fontSample = 0;
  // Read under "fontSample" too, with 0 as its default.
  int32_t fontSample2 = 0;
  double zoomfactor = 0;
  int32_t fillColor = 0;
  double fillTint = 0;
  int32_t strokeColor = 0;
  double strokeTint = 0;
  double strokeWeight = 0;
  VKPanelFrame fillColorPanel;
  VKPanelFrame strokeColorPanel;
  VKPanelFrame textColorPanel;
  VKPanelFrame separationsPanel;
  double inklimit = 0;
  VKPanelFrame problemsPanel;
  int32_t previewType = 0;
  int32_t exportSpreads = 0;
  int32_t separateFiles = 0;
  int32_t transBgnd = 0;
  int32_t imageType = 0;
  int32_t textType = 0;
  int32_t stories = 0;
  int32_t textSeparateFiles = 0;
  int32_t readAIThumbnail = 0;
  int32_t writeAIThumbnail = 0;
  // Illustrator files: their vector art is read from the native text (the
  // PDF page content is the art otherwise).
  int32_t vectorArtEnabled = 0;
  // Not stored.
  int32_t omitMetadataPacket = 0;
  VKRef<VKString> dslistsfile;
  VKRef<VKString> preflightfile;
  VKRef<VKString> flightplanfile;
  // The JSON file holding the constant tables of the QuarkXPress record
  // cipher; empty when none is installed (enciphered projects then cannot
  // be read).
  VKRef<VKString> quarkCipherTables;

 protected:
  ~VKAppPreferences() override = default;

 private:
  VKAppPreferences() { setStatus(-1); }
};

// "~/Documents/<library name> <the word for folder in the current language>";
// the tilde is kept as it is.
VKString *VKDefaultOutputFolder(const char *libraryName);
