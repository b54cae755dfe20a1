#include "bridge/facade/DSDocumentRecords.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

// StoredState "Embedded".
constexpr int32_t kStoredStateEmbedded = 3;

const VKLinkFileInfo *linkOf(const VKPageItem *item, const VKPicBox *picture) {
  if (picture->record.link) return picture->record.link.get();
  return item->record.link.get();
}

const VKString *linkPathOf(const VKPageItem *item, const VKPicBox *picture) {
  const VKLinkFileInfo *link = linkOf(item, picture);
  return link != nullptr ? link->record.LinkResourceURI.get() : nullptr;
}

// Data of the picture kept inside the document: the embedded-content marker
// or the embedded bytes, which the readers keep where other models set one
// of several embedded-kind flag bits.
bool hasEmbeddedData(const VKPicBox *picture) {
  return picture->record.embeddedData || picture->record.values[4] != 0;
}

// The link's resolved location names a file that exists. The picture record
// keeps no file-found flag: whether a linked file is there is asked of the
// file system, so a file that appears or goes after the read counts as it is
// when the count is made.
bool fileFound(const VKPicBox *picture) {
  const VKString *location = picture->record.file.location.get();
  if (location == nullptr || location->length() == 0) return false;
  std::string path = location->cString();
  if (path.rfind("file://", 0) == 0) {
    path.erase(0, 7);
  } else if (path.rfind("file:", 0) == 0) {
    path.erase(0, 5);
  }
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

VKBinaryDict *DSStylesOf(VKObject *styleGroup) {
  auto *group = dynamic_cast<VKStylesGroup *>(styleGroup);
  return group != nullptr ? group->record.styles.get() : nullptr;
}

// A used family counts; of the others, the family of the document's default
// font (made for text without a font of its own) is left out. The model
// marks no hidden families.
bool DSFontFamilyCounts(const VKDocumentDataRec *record, const VKFontFamily *family) {
  if (family == nullptr) return false;
  if ((family->record.usage.flags & kVKFontUsed) != 0) return true;
  return record == nullptr || record->defaultFontID == 0 ||
         family->record.Self != record->defaultFontID;
}

int32_t DSFontFamilySlots(const VKFontFamily *family) {
  const VKArray *fonts = family->record.fonts.get();
  const int64_t count = fonts != nullptr ? fonts->count() : 0;
  return count > 0 ? static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)) : 1;
}

bool DSPictureIsMissing(const VKPageItem *item) {
  const VKPicBox *picture = item->record.graphicContent.get();
  if (picture == nullptr || linkPathOf(item, picture) == nullptr) return false;
  return !hasEmbeddedData(picture) && !fileFound(picture);
}

bool DSPictureIsEmbedded(const VKPageItem *item) {
  const VKPicBox *picture = item->record.graphicContent.get();
  if (picture == nullptr) return false;
  if (linkPathOf(item, picture) != nullptr && !hasEmbeddedData(picture)) {
    const VKLinkFileInfo *link = linkOf(item, picture);
    return link != nullptr && link->record.StoredState == kStoredStateEmbedded;
  }
  return true;
}

int32_t DSCountOf(const VKBinaryDict *dictionary) {
  return dictionary != nullptr
             ? static_cast<int32_t>(std::min<int64_t>(dictionary->count(), INT32_MAX))
             : 0;
}

int32_t DSCountOf(const VKArray *array) {
  return array != nullptr ? static_cast<int32_t>(std::min<int64_t>(array->count(), INT32_MAX)) : 0;
}
