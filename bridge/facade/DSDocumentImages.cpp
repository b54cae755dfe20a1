// The document facade's placed images: their counts, the boxes found by
// name, the relinking of pictures to files and the names made for images
// without one.

#include "bridge/facade/DSDocumentImages.h"

#include <string>
#include <vector>

#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSDocumentRecords.h"
#include "bridge/facade/DSElementFactories.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"

namespace {

// How many of the document's image boxes pass test; *keep turns false when
// the document has no image-box list yet.
int32_t countImageBoxes(const VKDocumentDataRec *record, bool *keep,
                        bool (*test)(const VKPageItem *)) {
  // Only this branch writes *keep, so the caller must set it to true beforehand. The 0 returned
  // here means not known yet, whereas an empty list gives a 0 that may be kept.
  if (record == nullptr || record->pictureBoxes == nullptr) {
    *keep = false;
    return 0;
  }
  int32_t count = 0;
  for (int64_t index = 0; index < record->pictureBoxes->count(); ++index) {
    // Entries that are null or not page items are skipped, so the result can be lower than the
    // list's own count.
    const auto *item = dynamic_cast<const VKPageItem *>(record->pictureBoxes->objectAtIndex(index));
    if (item != nullptr && test(item)) ++count;
  }
  return count;
}

}  // namespace

// Holds only a reference, so the document must outlive this object.
DSDocumentImages::DSDocumentImages(DSDocumentObject &document) : document_(document) {}

int32_t DSDocumentImages::imageBoxCount() {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  return record != nullptr ? DSCountOf(record->pictureBoxes) : 0;
}

int32_t DSDocumentImages::computeMissingImages(bool *keep) {
  // Returns without touching *keep, so the 0 for a PDF counts as final even when no image-box list
  // exists. The embedded count makes no such exception.
  if (document_.properties().documentType() == kVKDocumentTypePDF) return 0;
  return countImageBoxes(document_.vkDocumentDataRecPtr(), keep, DSPictureIsMissing);
}

int32_t DSDocumentImages::computeEmbeddedImages(bool *keep) {
  return countImageBoxes(document_.vkDocumentDataRecPtr(), keep, DSPictureIsEmbedded);
}

int32_t DSDocumentImages::missingImageCount() {
  return DSCachedCount(document_.vkDocumentDataRecPtr(), &missingImageCount_,
                       [this](bool *keep) { return computeMissingImages(keep); });
}

int32_t DSDocumentImages::embeddedImageCount() {
  return DSCachedCount(document_.vkDocumentDataRecPtr(), &embeddedImageCount_,
                       [this](bool *keep) { return computeEmbeddedImages(keep); });
}

void DSDocumentImages::clearImageDataCache() {
  // Real counts are zero or more, so -1 can stand for a count not made yet.
  embeddedImageCount_ = -1;
  missingImageCount_ = -1;
}

// The first box in element order wins when names repeat. The caller gets a plain pointer and no
// reference of its own.
DSObject *DSDocumentImages::imageBoxWithName(const std::string &name) {
  for (const VKRef<DSObject> &wrapper : document_.elements(DSElementKind::imageBox)) {
    if (wrapper && DSElementName(wrapper.get()) == name) return wrapper.get();
  }
  return nullptr;
}

DSObject *DSDocumentImages::imageBoxWithFilename(const std::string &fileName) {
  for (const VKRef<DSObject> &wrapper : document_.elements(DSElementKind::imageBox)) {
    if (wrapper && DSElementFileName(wrapper.get()) == fileName) return wrapper.get();
  }
  return nullptr;
}

std::vector<DSObject *> DSDocumentImages::updateImages(const std::vector<std::string> &urls) {
  std::vector<DSObject *> changed;
  const int32_t count = imageBoxCount();
  for (int32_t index = 0; index < count; ++index) {
    // The cast gives null for a missing box or another kind of object, and such an index is passed
    // over. Only boxes reporting a change are returned, in index order.
    auto *box = dynamic_cast<DSImageBoxObject *>(document_.imageBox(index));
    if (box != nullptr && box->updateWithImageURLs(urls)) changed.push_back(box);
  }
  return changed;
}

std::string DSDocumentImages::nextUnnamedImageFilename() {
  // Advances on every call, so a number is used up even if the caller drops the name.
  ++unnamedImageIndex_;
  const std::string number = std::to_string(unnamedImageIndex_);
  std::string text = DSLocalizedString("Image_%@");
  // Replaces the first placeholder only: with the counter at 3, "Image_%@" becomes "Image_3". A
  // translation without the placeholder is returned unchanged.
  if (const size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, number);
  return text;
}
