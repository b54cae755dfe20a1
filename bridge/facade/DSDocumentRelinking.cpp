// The document facade's relinking of fonts and images to files, its font
// folders and the names it makes for images without one.

#include <string>
#include <vector>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSFontObject.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontInfo.h"
#include "engine/fonts_colours/fonts/VKFontRelink.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"

// Works in two passes: the engine first collects relink entries for all the files, then each font
// wrapper is tested against each entry. Two entries and three fonts make six tests, and a font
// that matches both entries is listed twice. Without a record the list is empty.
std::vector<DSObject *> DSDocumentObject::updateFonts(const std::vector<std::string> &urls) {
  std::vector<DSObject *> changed;
  VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return changed;
  VKRef<VKData> relinks = VKRef<VKData>::adopt(new VKData(sizeof(VKFontRelink), 0, 64, 64, true));
  for (const std::string &url : urls) {
    // The whole path, with a "#postscript-name=" choice of a collection's
    // face left on for the engine to cut off.
    std::string path = DSPathFromFileURL(url);
    if (path.empty()) continue;
    // The engine gets a writable buffer, which is why the path is a local copy and not the
    // caller's string.
    VKRelinkFontFile(record, relinks.get(), path.data());
  }
  // Taken after the loop, because a pointer from before could go stale while entries are added.
  const auto *entries = reinterpret_cast<const VKFontRelink *>(relinks->bytes());
  // Cleared before the fonts are counted and fetched below, and left alone when nothing was
  // relinked.
  if (relinks->count() > 0) clearFontDataCache();
  const int32_t count = fontCount();
  for (int64_t entry = 0; entry < relinks->count(); ++entry) {
    for (int32_t index = 0; index < count; ++index) {
      auto *wrapper = dynamic_cast<DSFontObject *>(font(index));
      if (wrapper != nullptr && wrapper->isUpdateFont(&entries[entry])) changed.push_back(wrapper);
    }
  }
  return changed;
}

// No value means that there was no record, no usable folder path or no font file with a path; an
// empty list means that files were found but no font changed.
std::optional<std::vector<DSObject *>> DSDocumentObject::updateLocatedFonts(
    const std::string &folderURL) {
  VKDocumentDataRec *record = vkDocumentDataRecPtr();
  const std::string folder = DSPathFromFileURL(folderURL);
  if (record == nullptr || folder.empty()) return std::nullopt;
  VKArray *files = new VKArray();
  // The scan gets the address of the pointer, so the array is read through files again afterwards.
  VKScanFontsFolder(record, &files, 1, folder.c_str(), 0);
  std::vector<std::string> urls;
  for (int64_t index = 0; index < files->count(); ++index) {
    const auto *file = dynamic_cast<const VKFontFile *>(files->objectAtIndex(index));
    if (file != nullptr && file->path != nullptr && file->path->length() > 0)
      urls.push_back(DSFileURLFromPath(file->path->cString()));
  }
  // Leaves before anything is registered, so a folder without fonts changes neither the record's
  // locations nor the search paths. The array is still owned here and has to be released.
  if (urls.empty()) {
    files->release();
    return std::nullopt;
  }
  auto *located = new VKFontFolder();
  located->locationFlags = kVKFontLocationUserLocated;
  located->path = new VKString(folder.c_str());
  // The new folder takes over this function's reference to the array, so files is not released on
  // this path.
  located->files = files;
  if (record->fontLocations == nullptr) record->fontLocations = new VKArray();
  record->fontLocations->addObject(located);
  // Drops the reference from new; the folder lives on through the one the locations array holds.
  located->release();
  fontSearchPaths_.push_back(folder);
  return updateFonts(urls);
}

// Each image box is offered the whole list and decides for itself whether one of the files is its
// own; only boxes that report an update are returned.
std::vector<DSObject *> DSDocumentObject::updateImages(const std::vector<std::string> &urls) {
  std::vector<DSObject *> changed;
  const int32_t count = imageBoxCount();
  for (int32_t index = 0; index < count; ++index) {
    auto *box = dynamic_cast<DSImageBoxObject *>(imageBox(index));
    if (box != nullptr && box->updateWithImageURLs(urls)) changed.push_back(box);
  }
  return changed;
}

// Each call uses up a number, even if the name is then dropped. With the counter at 4 and the text
// left as its key, the result is Image_5; a translation without the placeholder comes back
// unchanged, with no number.
std::string DSDocumentObject::nextUnnamedImageFilename() {
  ++unnamedImageIndex_;
  const std::string number = std::to_string(unnamedImageIndex_);
  std::string text = DSLocalizedString("Image_%@");
  if (const size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, number);
  return text;
}

// The document controller's font set-up through the font facades.
std::string DSFontLocationKeyFrom(int32_t location) {
  // A location that has no key gives an empty string.
  return DSFontObject::locationKeyFrom(location).value_or(std::string());
}

void DSSetFontDirectories(DSDocumentObject *document,
                          const std::vector<std::string> &locationKeys) {
  if (document != nullptr) document->setFontDirectories(locationKeys);
}
