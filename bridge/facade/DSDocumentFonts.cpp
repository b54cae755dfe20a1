// The document facade's fonts: their counts, the fonts found by name, the
// font search folders and the relinking of fonts to files.

#include "bridge/facade/DSDocumentFonts.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSDocumentRecords.h"
#include "bridge/facade/DSElementFactories.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSFontObject.h"
#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontInfo.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKFontRelink.h"
#include "engine/fonts_colours/fonts/VKFontResolution.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"

DSDocumentFonts::DSDocumentFonts(DSDocumentObject &document) : document_(document) {
  VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return;
  if (record->fontLocations == nullptr) VKBuildFontSearchList(record);
  const VKArray *folders = record->fontLocations;
  for (int64_t index = 0; folders != nullptr && index < folders->count(); ++index) {
    const auto *folder = dynamic_cast<const VKFontFolder *>(folders->objectAtIndex(index));
    if (folder != nullptr && folder->path != nullptr)
      fontSearchPaths_.emplace_back(folder->path->cString());
  }
}

int32_t DSDocumentFonts::computeFontCount(bool *keep) {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || record->fontFamilies == nullptr) {
    *keep = false;
    return 0;
  }
  int64_t count = 0;
  for (int64_t index = 0; index < record->fontFamilies->count(); ++index) {
    const auto *family =
        dynamic_cast<const VKFontFamily *>(record->fontFamilies->objectAtIndex(index));
    if (family != nullptr && DSFontFamilyCounts(record, family)) count += DSFontFamilySlots(family);
  }
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

int32_t DSDocumentFonts::computeUsedFonts(bool *keep) {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || record->usedFonts == nullptr) {
    *keep = false;
    return 0;
  }
  int64_t count = 0;
  for (int64_t index = 0; index < record->usedFonts->count(); ++index) {
    const auto *used = dynamic_cast<const VKUsedFonts *>(record->usedFonts->objectAtIndex(index));
    if (used == nullptr || used->family == nullptr) continue;
    count += used->styles ? DSCountOf(used->styles.get()) : 1;
  }
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// A used font is missing when the font services do not offer it and no
// file of it was found.
int32_t DSDocumentFonts::computeMissingFonts(bool *keep) {
  if (document_.properties().documentType() == kVKDocumentTypePDF) return 0;
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || record->fontFamilies == nullptr || record->usedFonts == nullptr) {
    *keep = false;
    return 0;
  }
  int32_t count = 0;
  for (int64_t index = 0; index < record->usedFonts->count(); ++index) {
    const auto *used = dynamic_cast<const VKUsedFonts *>(record->usedFonts->objectAtIndex(index));
    if (used == nullptr || used->family == nullptr) continue;
    if (!used->styles) {
      if (!VKFontFamilyIsAvailable(used->family) &&
          (used->family->record.fontInformation.flags & kVKFontStateFileFound) == 0)
        ++count;
      continue;
    }
    for (int64_t style = 0; style < used->styles->count(); ++style) {
      const auto *font = dynamic_cast<const VKFontStyle *>(used->styles->objectAtIndex(style));
      if (font != nullptr && !VKFontStyleIsAvailable(font) &&
          (font->record.fontInformation.flags & kVKFontStateFileFound) == 0)
        ++count;
    }
  }
  return count;
}

// The used fonts whose program the document carries: each used font of a
// family, or the family once when no font of it is listed. Each used font is
// tested as its font facade tests isEmbedded, not by its family's flag alone:
// a PDF embeds some styles of a family and not others, and the count has to
// agree with the fonts the inspector lists as embedded.
int32_t DSDocumentFonts::computeEmbeddedFonts(bool *keep) {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || record->fontFamilies == nullptr || record->usedFonts == nullptr) {
    *keep = false;
    return 0;
  }
  int64_t count = 0;
  for (int64_t index = 0; index < record->usedFonts->count(); ++index) {
    const auto *used = dynamic_cast<const VKUsedFonts *>(record->usedFonts->objectAtIndex(index));
    if (used == nullptr || used->family == nullptr) continue;
    if (!used->styles) {
      if (DSUsedFontIsEmbedded(used->family, nullptr, record)) ++count;
      continue;
    }
    for (int64_t style = 0; style < used->styles->count(); ++style) {
      const auto *font = dynamic_cast<const VKFontStyle *>(used->styles->objectAtIndex(style));
      if (font != nullptr && DSUsedFontIsEmbedded(used->family, font, record)) ++count;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

int32_t DSDocumentFonts::fontCount() {
  return DSCachedCount(document_.vkDocumentDataRecPtr(), &fontCount_,
                       [this](bool *keep) { return computeFontCount(keep); });
}

int32_t DSDocumentFonts::usedFontCount() {
  return DSCachedCount(document_.vkDocumentDataRecPtr(), &usedFontCount_,
                       [this](bool *keep) { return computeUsedFonts(keep); });
}

int32_t DSDocumentFonts::missingFontCount() {
  return DSCachedCount(document_.vkDocumentDataRecPtr(), &missingFontCount_,
                       [this](bool *keep) { return computeMissingFonts(keep); });
}

int32_t DSDocumentFonts::embeddedFontCount() {
  return DSCachedCount(document_.vkDocumentDataRecPtr(), &embeddedFontCount_,
                       [this](bool *keep) { return computeEmbeddedFonts(keep); });
}

void DSDocumentFonts::clearFontDataCache() {
  fontCount_ = -1;
  embeddedFontCount_ = -1;
  missingFontCount_ = -1;
}

DSObject *DSDocumentFonts::fontWithName(const std::string &name) {
  for (const VKRef<DSObject> &wrapper : document_.elements(DSElementKind::font)) {
    if (wrapper && DSElementName(wrapper.get()) == name) return wrapper.get();
  }
  return nullptr;
}

std::vector<DSObject *> DSDocumentFonts::updateFonts(const std::vector<std::string> &urls) {
  std::vector<DSObject *> changed;
  VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return changed;
  VKRef<VKData> relinks = VKRef<VKData>::adopt(new VKData(sizeof(VKFontRelink), 0, 64, 64, true));
  for (const std::string &url : urls) {
    // The whole path, with a "#postscript-name=" choice of a collection's
    // face left on for the engine to cut off; it is not cut to a fixed
    // buffer, since a path cut short would name another file or none.
    std::string path = DSPathFromFileURL(url);
    if (path.empty()) continue;
    // The engine's font update of one file: resolves the file's fonts
    // against the document's families and styles and appends an entry for
    // each font it resolved.
    VKRelinkFontFile(record, relinks.get(), path.data());
  }
  const auto *entries = reinterpret_cast<const VKFontRelink *>(relinks->bytes());
  if (relinks->count() > 0) clearFontDataCache();
  const int32_t count = fontCount();
  for (int64_t entry = 0; entry < relinks->count(); ++entry) {
    for (int32_t index = 0; index < count; ++index) {
      auto *wrapper = dynamic_cast<DSFontObject *>(document_.font(index));
      if (wrapper != nullptr && wrapper->relinking().isUpdateFont(&entries[entry]))
        changed.push_back(wrapper);
    }
  }
  return changed;
}

std::optional<std::vector<DSObject *>> DSDocumentFonts::updateLocatedFonts(
    const std::string &folderURL) {
  VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  const std::string folder = DSPathFromFileURL(folderURL);
  if (record == nullptr || folder.empty()) return std::nullopt;
  VKArray *files = new VKArray();
  VKScanFontsFolder(record, &files, 1, folder.c_str(), 0);
  std::vector<std::string> urls;
  for (int64_t index = 0; index < files->count(); ++index) {
    const auto *file = dynamic_cast<const VKFontFile *>(files->objectAtIndex(index));
    if (file != nullptr && file->path != nullptr && file->path->length() > 0)
      urls.push_back(DSFileURLFromPath(file->path->cString()));
  }
  if (urls.empty()) {
    files->release();
    return std::nullopt;
  }
  auto *located = new VKFontFolder();
  located->locationFlags = kVKFontLocationUserLocated;
  located->path = new VKString(folder.c_str());
  located->files = files;
  if (record->fontLocations == nullptr) record->fontLocations = new VKArray();
  record->fontLocations->addObject(located);
  located->release();
  fontSearchPaths_.push_back(folder);
  return updateFonts(urls);
}

// The document controller's font set-up through the font facades.
std::string DSFontLocationKeyFrom(int32_t location) {
  return DSFontObject::locationKeyFrom(location).value_or(std::string());
}

void DSSetFontDirectories(DSDocumentObject *document,
                          const std::vector<std::string> &locationKeys) {
  if (document != nullptr) document->fonts().setFontDirectories(locationKeys);
}
