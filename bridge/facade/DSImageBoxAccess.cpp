// The image box facade's operations on the placed image: its URL,
// relinking, the boxes that show the same file, the placed file read as a
// document, the image itself and writing its data to a file.

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "engine/export/VKExtractDocumentImages.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/images/VKImage.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "platform/FileSystem.h"
#include "platform/imageio/ImageDecoder.h"
#include "views/VKItemDrawing.h"

namespace fs = std::filesystem;

// Answers only for an absolute path. filePath() may also return the localized word for an embedded
// picture, so callers that need a real file ask here first.
std::optional<std::string> DSImageBoxObject::url() const {
  const std::optional<std::string> path = filePath();
  // An embedded picture's path is a word, not a file.
  if (!path || path->empty() || path->front() != '/') return std::nullopt;
  return DSFileURLFromPath(*path);
}

// A target that does not exist is accepted and marked as not found; false means that nothing was
// changed.
bool DSImageBoxObject::setURL(const std::string &url) {
  VKPicBoxRec *picture = vkPicBoxRec();
  if (url.empty() || picture == nullptr) return false;
  const std::string path = DSPathFromFileURL(url);
  // The string is built from c_str(), which ends at the first NUL, so a path holding one would be
  // stored shortened.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  picture->file.location = VKRef<VKString>::adopt(new VKString(path.c_str()));
  std::error_code error;
  // With the error code, a path that can't be examined counts as not found instead of throwing.
  if (fs::exists(path, error)) {
    picture->flags |= kDSPictureFileFound;
  } else {
    picture->flags &= ~kDSPictureFileFound;
  }
  // Not null here: a picture record is found only through a document.
  DSDocumentObject *document = documentObject();
  VKSetPictureLinkInfo(document->vkDocumentDataRecPtr(), vkPageItem());
  // filePath() keeps its first answer, so without this reset url() would go on giving the old
  // file.
  filePath_.reset();
  document->images().clearImageDataCache();
  return true;
}

// The first call scans the document's image boxes and hands one shared group to all that match. If
// boxes 1, 4 and 7 show the same file, a call on 4 fills the group for all three, and later calls
// on 1 or 7 return it without a scan.
std::vector<DSImageBoxObject *> DSImageBoxObject::siblings() {
  if (siblings_) return siblings_->boxes;
  siblings_ = std::make_shared<Siblings>();
  const std::optional<std::string> path = filePath();
  DSDocumentObject *document = documentObject();
  // Without a path there is nothing to compare, so the box forms a group of its own.
  if (!path || document == nullptr) {
    siblings_->boxes.push_back(this);
    return siblings_->boxes;
  }
  for (const VKRef<DSObject> &element : document->elements(DSElementKind::imageBox)) {
    auto *box = dynamic_cast<DSImageBoxObject *>(element.get());
    if (box == nullptr) continue;
    if (box == this || box->filePath() == path) {
      siblings_->boxes.push_back(box);
      box->siblings_ = siblings_;
    }
  }
  if (siblings_->boxes.empty()) siblings_->boxes.push_back(this);
  return siblings_->boxes;
}

// Keeps the opened controller, so repeated calls give the same document. A failed attempt is not
// remembered, and the next call tries again.
DSDocumentObject *DSImageBoxObject::getAsDocumentObject() {
  if (linkedController_) return linkedController_->document();
  const std::optional<std::string> path = filePath();
  std::error_code error;
  if (!path || path->empty() || !fs::is_regular_file(*path, error)) return nullptr;
  VKRef<DSDocumentController> controller = DSDocumentController::createWithFilePath(*path, nullptr);
  controller->prepare();
  if (controller->document() == nullptr) return nullptr;
  // Stored only once a document exists, because the first line of this method uses the controller
  // without a further check.
  linkedController_ = controller;
  return linkedController_->document();
}

std::optional<ardix::platform::BitmapImage> DSImageBoxObject::image() const {
  VKPageItem *item = vkPageItem();
  if (item == nullptr) return std::nullopt;
  VKImageDrawInfo info;
  if (const VKImage *image = VKPageItemImage(documentObject()->vkDocumentPtr(), item, &info, 1);
      image != nullptr && image->image() != nullptr) {
    return *image->image();
  }
  // url() serves as the filter: for an embedded picture filePath() is a word, which would
  // otherwise be read as a file name.
  const std::optional<std::string> path = url() ? filePath() : std::nullopt;
  if (!path) return std::nullopt;
  VKRef<VKData> bytes = VKRef<VKData>::adopt(VKReadLinkedFile(path->c_str()));
  if (!bytes || bytes->bytes() == nullptr) return std::nullopt;
  return ardix::platform::DecodeImage(bytes->bytes(), static_cast<size_t>(bytes->length()));
}

namespace {

// Moves from into folder under its own name, else the first free of
// "base-2.ext", "base-3.ext" ...: each name is taken in one step that never
// replaces an item there (a dangling link included). False when none is
// free or the move fails.
bool moveToFreeName(const fs::path &from, const fs::path &folder) {
  const fs::path name = from.filename();
  for (int number = 1; number < 10000; ++number) {
    // The plain name is number 1, so the first suffix is 2. With picture.png and picture-2.png
    // taken, the third round tries picture-3.png.
    const fs::path candidate = number == 1
                                   ? folder / name
                                   : folder / (name.stem().string() + "-" + std::to_string(number) +
                                               name.extension().string());
    const int error = ardix::platform::RenameItemNoReplace(from.string(), candidate.string());
    if (error == 0) return true;
    // Only a taken name is worth another number; other errors end the search.
    if (error != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool DSImageBoxObject::extractToURL(const std::string &url, uint32_t exportType) {
  VKPicBoxRec *picture = vkPicBoxRec();
  if (url.empty() || picture == nullptr) return false;
  const std::string path = DSPathFromFileURL(url);
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const fs::path target(path);
  const std::string name = target.filename().string();
  // A path that ends in a slash, such as /tmp/out/, has no last component to name the file after.
  if (name.empty()) return false;
  VKRef<VKData> data = VKPictureImageData(*picture);
  if (!data || data->length() == 0) return false;

  // The document's own link record stays as it is.
  auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  if (picture->link) link->record = picture->link->record;
  const bool keepFormat = (picture->flags & kDSPictureEmbeddedData) != 0 ||
                          link->record.StoredState == kVKStoredStateEmbedded;

  // Written into a temporary folder beside the target, then moved.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A rename can't cross file systems, hence the folder beside the target. mkdtemp fills in the
  // six X characters in place, so the string must be writable.
  std::string scratch = (folder / ".extract-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) return false;
  const fs::path scratchFolder(scratch);
  auto nameText = VKRef<VKString>::adopt(new VKString(name.c_str()));
  auto destination =
      VKRef<VKFilePath>::adopt(new VKFilePath((scratchFolder / name).string(), false, false));
  VKUniStr1024 written{};
  const int32_t status =
      VKExtractDocumentImages(nameText.get(), link.get(), data.get(), destination.get(), &written,
                              exportType, 0, false, false, keepFormat, false);
  bool moved = false;
  std::error_code error;
  if (status == 0 && written.count > 0) {
    char writtenPath[kVKCStringBufferSize] = {};
    VKUniStrToUTF8(&written, writtenPath);
    // The name comes from the extractor's answer, not from the URL, so the final file may be
    // called something else than the target.
    moved = moveToFreeName(fs::path(writtenPath), folder);
  }
  // Runs after failure as well as success, and an error in the clean-up does not change the
  // result.
  fs::remove_all(scratchFolder, error);
  return moved;
}
