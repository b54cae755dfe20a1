/*
 * Fills the application's preferences object from the shared store of a preferences domain.
 * Creation runs one load, which first gives the fields their built-in values and then reads the
 * stored settings over them. That order matters because the numeric reads use whatever a field
 * holds at the time as the default. Text settings take an explicit default instead, often the
 * output folder built from the library name and a localized word.
 */
#include "engine/foundation/settings/VKAppPreferences.h"

#include "engine/foundation/settings/VKPreferences.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "platform/MainBundle.h"
#include "platform/PreferencesStore.h"

namespace {

// Reads the settings of one object, each with its current value as default.
class SettingsReader {
 public:
  explicit SettingsReader(const VKPreferences *preferences)
      : preferences_(preferences),
        scratch_(VKRef<VKString>::adopt(new VKString(int64_t{0}, 64, 64))) {}

  // The type of the field selects the overload, and with it getInt or getDouble. Changing a
  // field's type in the class thus also changes how its setting is read.
  void read(const char *key, int32_t *field) const { *field = preferences_->getInt(key, *field); }
  void read(const char *key, double *field) const { *field = preferences_->getDouble(key, *field); }
  // The field becomes a new string of the stored text, else of defaultText.
  void read(const char *key, const char *defaultText, VKRef<VKString> *field) const {
    *field = VKRef<VKString>::adopt(new VKString(int64_t{0}, 64, 64));
    (*field)->appendCString(preferences_->getString(key, defaultText, scratch_.get()));
  }
  // The four numbers default separately: if only the x key is stored, y, width and height keep
  // their reset values.
  void read(const char *xKey, const char *yKey, const char *widthKey, const char *heightKey,
            VKPanelFrame *frame) const {
    read(xKey, &frame->x);
    read(yKey, &frame->y);
    read(widthKey, &frame->width);
    read(heightKey, &frame->height);
  }

 private:
  const VKPreferences *preferences_;
  // Shared by the text reads as working space. Each result is copied into a string of the field's
  // own, so a later read cannot change an earlier field.
  VKRef<VKString> scratch_;
};

}  // namespace

// A missing identifier and an empty one take the same path, to the former domain, so the result is
// usable as a domain name either way.
std::string VKPreferencesDomain() {
  std::string identifier = ardix::platform::MainBundleValue("CFBundleIdentifier").value_or("");
  return identifier.empty() ? std::string(kVKFormerPreferencesDomain) : identifier;
}

// Returns a new string that the caller must take charge of, as load does with a VKRef. For a
// library named "Abc" and the localized word "Folder" it gives "~/Documents/Abc Folder"; the tilde
// is not expanded here.
VKString *VKDefaultOutputFolder(const char *libraryName) {
  char folderWord[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedFolder, folderWord);
  auto *folder = new VKString("~/Documents/");
  if (libraryName != nullptr) folder->appendCString(libraryName);
  folder->appendChar(' ');
  folder->appendCString(folderWord);
  return folder;
}

VKAppPreferences *VKAppPreferences::create(const char *domain, const char *libraryName) {
  auto *preferences = new VKAppPreferences();
  preferences->load(domain, libraryName);
  preferences->setStatus(-1);
  return preferences;
}

// Resets before reading, so that loading again on the same object does not carry earlier values
// over as defaults. A new setting needs both its starting value in the first half and its read in
// the second.
void VKAppPreferences::load(const char *domain, const char *libraryName) {
  // The settings are read from one version of the store file.
  const ardix::platform::PreferencesReadTogether together;
  // Declared after the object above, and both last until load returns, so all the reads fall
  // within its lifetime.
  SettingsReader store(VKSharedPreferencesForDomain(domain));

  // Some fields, such as previewModeActive, ungroupItems and omitMetadataPacket, have no read
  // further down and leave load with the value given here.
  previewModeActive = 1;
  reservedNumber = 1.0;
  reservedFlag = 0;
  allowEdit = 1;
  allowSelecting = 1;
  outFolderSel = 0;
  replace = 1;
  previews = 1;
  linktolores = 1;
  // Left as an empty reference, unlike soundfile, which gets a string object even when nothing is
  // stored.
  relinkImagesPath = VKRef<VKString>();
  playsound = 1;
  reveal = 0;
  launchApp = 1;
  saveDocument = 0;
  ungroupItems = 0;
  mUnits = 0;
  numDecimals = 3;
  showRulers = 1;
  showAnnotTools = 0;
  showThumbnails = 1;
  thumbnailsWidth = 72.0;
  useSectionFormat = 1;
  fontSample = 1;
  fontSample2 = 0;
  zoomfactor = 1.0;
  fillColor = 0;
  fillTint = 100.0;
  strokeColor = 0;
  strokeTint = 100.0;
  strokeWeight = 0.0;
  fillColorPanel = {};
  strokeColorPanel = {};
  textColorPanel = {};
  separationsPanel = {};
  inklimit = 280.0;
  problemsPanel = {};
  previewType = 1;
  exportSpreads = 0;
  separateFiles = 0;
  transBgnd = 0;
  imageType = 1;
  textType = 0;
  stories = 0;
  textSeparateFiles = 0;
  readAIThumbnail = 0;
  writeAIThumbnail = 0;
  vectorArtEnabled = 0;
  omitMetadataPacket = 0;

  // This reference must live to the end of the function: folder points into its text and serves as
  // the default of four reads, the last of them near the end.
  VKRef<VKString> defaultFolder = VKRef<VKString>::adopt(VKDefaultOutputFolder(libraryName));
  const char *folder = defaultFolder->cString();

  store.read("allowEdit", &allowEdit);
  store.read("allowSelecting", &allowSelecting);
  store.read("outFolderSel", &outFolderSel);
  store.read("otherFolder", folder, &otherFolder);
  store.read("replace", &replace);
  store.read("previews", &previews);
  store.read("linktolores", &linktolores);
  store.read("playsound", &playsound);
  store.read("soundfile", "", &soundfile);
  store.read("reveal", &reveal);
  store.read("launchApp", &launchApp);
  store.read("saveDocument", &saveDocument);
  store.read("mUnits", &mUnits);
  store.read("numDecimals", &numDecimals);
  // With no stored value, this read leaves showRulers at the 1 set above.
  store.read("showRulers", &showRulers);
  store.read("showAnnotTools", &showAnnotTools);
  store.read("showThumbnails", &showThumbnails);
  store.read("thumbnailsWidth", &thumbnailsWidth);
  store.read("useSectionFormat", &useSectionFormat);
  store.read("fontSample", &fontSample);
  store.read("zoomfactor", &zoomfactor);
  store.read("fillColor", &fillColor);
  store.read("fillTint", &fillTint);
  store.read("strokeColor", &strokeColor);
  store.read("strokeTint", &strokeTint);
  store.read("strokeWeight", &strokeWeight);
  // The key spellings differ from panel to panel ("fillcolorW" but "separationsWidth"). They name
  // values already in users' stores, so making them uniform would lose saved positions.
  store.read("fillcolorXPos", "fillcolorYPos", "fillcolorW", "fillcolorH", &fillColorPanel);
  store.read("strokecolorXPos", "strokecolorYPos", "strokecolorW", "strokecolorH",
             &strokeColorPanel);
  store.read("textcolorXPos", "textcolorYPos", "textcolorW", "textcolorH", &textColorPanel);
  store.read("fontSample", &fontSample2);
  store.read("separationsXPos", "separationsYPos", "separationsWidth", "separationsHeight",
             &separationsPanel);
  store.read("inklimit", &inklimit);
  store.read("showproblemsXPos", "showproblemsYPos", "showproblemsWidth", "showproblemsHeight",
             &problemsPanel);
  store.read("previewType", &previewType);
  store.read("exportSpreads", &exportSpreads);
  store.read("separateFiles", &separateFiles);
  store.read("transBgnd", &transBgnd);
  store.read("imageType", &imageType);
  store.read("textType", &textType);
  store.read("stories", &stories);
  store.read("textSeparateFiles", &textSeparateFiles);
  store.read("readAIThumbnail", &readAIThumbnail);
  store.read("writeAIThumbnail", &writeAIThumbnail);
  store.read("vectorArtEnabled", &vectorArtEnabled);
  // Without a stored path, these three start at the same default folder as otherFolder.
  store.read("dslistsfile", folder, &dslistsfile);
  store.read("preflightfile", folder, &preflightfile);
  store.read("flightplanfile", folder, &flightplanfile);
  store.read("quarkCipherTables", "", &quarkCipherTables);
}
