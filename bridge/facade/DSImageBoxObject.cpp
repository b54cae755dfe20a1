// The image box facade: names, placement, status and picture properties.
// Relinking, siblings, the placed document, the image and extraction are in
// DSImageBoxAccess.cpp.

#include "bridge/facade/DSImageBoxObject.h"

#include <cmath>
#include <cstring>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSLocalizedString.h"
#include "bridge/facade/DSPageObject.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKImageName.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "platform/cloud_library/CCLibraryManager.h"
#include "views/VKHitTest.h"

namespace {

using ardix::platform::CCLibraryManager;

// Item flag bits without a name of their own in the model.
constexpr uint64_t kItemHidden = 1ull << 10;
constexpr uint64_t kItemSecondNonprinting = 1ull << 12;

// The array length of 5 means four characters and the closing NUL, so shorter codes must be padded
// as in "AU\0\0"; a literal of another length does not compile.
constexpr uint32_t code(const char (&text)[5]) { return VKFileTypeCode(text); }

// Null and empty texts count alike as absent, which lets the lookups below move on to their next
// source.
bool present(const VKString *text) { return text != nullptr && text->length() > 0; }

const VKString *linkPath(const VKPicBoxRec *picture) { return picture->file.location.get(); }

// The picture's own link comes before the page item's. The answer may be null, also when there is
// no item.
const VKLinkFileInfo *linkRecord(const VKPageItem *item, const VKPicBoxRec *picture) {
  if (picture->link) return picture->link.get();
  return item != nullptr ? item->record.link.get() : nullptr;
}

// The link record's name: the last component of its resource URI.
std::optional<std::string> linkRecordName(const VKPageItem *item, const VKPicBoxRec *picture) {
  const VKLinkFileInfo *link = linkRecord(item, picture);
  if (link == nullptr || !present(link->record.LinkResourceURI.get())) return std::nullopt;
  const std::string name =
      DSLastPathComponent(DSPlainPath(DSText(link->record.LinkResourceURI.get())));
  if (name.empty()) return std::nullopt;
  return name;
}

// Turns an absent text into nullopt, so that callers can chain their fallbacks with a plain test.
std::optional<std::string> textIfPresent(const VKString *text) {
  if (!present(text)) return std::nullopt;
  return DSText(text);
}

uint32_t fileType(const VKPicBoxRec *picture) { return picture->imageType; }

}  // namespace

// Types without a row give 0. WMF and EMF share 41, so a number can't always be turned back into
// one code.
int32_t DSImageTypeForFileType(uint32_t type) {
  static const struct {
    uint32_t code;
    int32_t type;
  } kTypes[] = {
      {code("AIFF"), 2},   {code("ATOM"), 3},   {code("AU\0\0"), 4}, {code("AVI\0"), 5},
      {code("BMP\0"), 6},  {code("..CT"), 7},   {code("EPSF"), 8},   {code("F4V\0"), 9},
      {code("FLV\0"), 10}, {code("GIFf"), 11},  {code("HEIF"), 12},  {code("icma"), 13},
      {code("INDD"), 14},  {code("JPEG"), 15},  {code("JPF\0"), 17}, {code("JPS\0"), 18},
      {code("MPO\0"), 19}, {code("MOV\0"), 20}, {code("MP3\0"), 21}, {code("MP4\0"), 22},
      {code("MPG\0"), 23}, {code("MSWD"), 24},  {code("PCX\0"), 25}, {code("PDF "), 26},
      {code("PICT"), 27},  {code("PNGf"), 28},  {code("POS\0"), 29}, {code("8BPS"), 30},
      {code("RTF\0"), 32}, {code("PXR\0"), 33}, {code("SVG "), 34},  {code("SWF\0"), 35},
      {code("TGA\0"), 36}, {code("TIFF"), 37},  {code("URL\0"), 38}, {code("WAV\0"), 39},
      {code("WEBP"), 40},  {code("WMF\0"), 41}, {code("EMF\0"), 41}, {code("WMV\0"), 43},
      {code("XML\0"), 44}, {code("RAST"), 45},  {code("BACK"), 46},  {code("LAYR"), 47},
      {code("TEXT"), 48},
  };
  for (const auto &row : kTypes) {
    if (row.code == type) return row.type;
  }
  return 0;
}

VKRef<DSImageBoxObject> DSImageBoxObject::create(uint32_t id, DSDocumentObject *document) {
  return VKRef<DSImageBoxObject>::adopt(new DSImageBoxObject(id, document));
}

DSImageBoxObject::DSImageBoxObject(uint32_t id, DSDocumentObject *document) : DSObject(id) {
  setType(DSObjectTypeImageBox);
  if (document != nullptr) link_ = document->link();
}

DSImageBoxObject::~DSImageBoxObject() = default;

// Finds the item by object id on first use and keeps it. The document's record is asked for on
// every call, even when an item is kept, so the kept pointer is not handed out once the record is
// gone. A failed lookup is not remembered.
VKPageItem *DSImageBoxObject::vkPageItem() const {
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  if (record == nullptr) return nullptr;
  if (pageItem_ == nullptr && record->pictureBoxes != nullptr) {
    // An entry of another class gives null here and so counts as no item.
    pageItem_ = dynamic_cast<VKPageItem *>(
        record->pictureBoxes->objectForKey(static_cast<int32_t>(objectId())));
  }
  return pageItem_;
}

// A result that is not null also proves that the page item and the document exist; several methods
// rely on this and do not check them again. The pointer leads into the model's record, so writes
// through it change the document.
VKPicBoxRec *DSImageBoxObject::vkPicBoxRec() const {
  VKPageItem *item = vkPageItem();
  if (item == nullptr || !item->record.graphicContent) return nullptr;
  return &item->record.graphicContent->record;
}

const VKStrokeState *DSImageBoxObject::vkGraphicsStrokeRecPtr() const {
  VKPageItem *item = vkPageItem();
  return item != nullptr ? &item->appearance().stroke : nullptr;
}

std::optional<std::string> DSImageBoxObject::title() const {
  std::optional<std::string> text = fileName();
  if (!text) text = name();
  return text.value_or("");
}

// Takes the first text present from names[3], names[1], Name, names[4], the last component of the
// link path and the link record, and makes up a name when all are absent. The answer "?" is not
// kept, so a later call can still find the real name.
std::optional<std::string> DSImageBoxObject::fileName() const {
  if (fileName_) return fileName_;
  VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return "?";
  const VKPageItem *item = vkPageItem();
  std::optional<std::string> text = textIfPresent(picture->file.names[3].get());
  if (!text && present(picture->file.names[1].get()) && isCCImage())
    text = DSText(picture->file.names[1].get());
  if (!text) text = textIfPresent(picture->Name.get());
  if (!text) text = textIfPresent(picture->file.names[4].get());
  if (!text && present(linkPath(picture))) {
    // A path such as /art/photo.tif gives photo.tif. An empty component leaves the text unset, and
    // the link record is tried next.
    const std::string component = DSLastPathComponent(DSPlainPath(DSText(linkPath(picture))));
    if (!component.empty()) text = component;
  }
  if (!text) text = linkRecordName(item, picture);
  if (!text) {
    DSDocumentObject *document = documentObject();
    VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
    if (record == nullptr) return "?";
    char generated[kVKCStringBufferSize] = {};
    VKMakeImageName(record, generated, item->record.pageNumber);
    // Stored in the model although the method is const: the made-up name is then found as Name by
    // later lookups and need not be made again.
    picture->Name = VKRef<VKString>::adopt(new VKString(generated));
    text = DSText(picture->Name.get());
  }
  fileName_ = text;
  return fileName_;
}

// Differs from fileName() in that it drops the extension and never makes up a name, falling back
// to a localized placeholder. Name may already hold a text that fileName() generated, which is
// then used here.
std::optional<std::string> DSImageBoxObject::name() const {
  if (name_) return name_;
  VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return "?";
  // The order is the priority: the loop stops at the first text present, and the link path comes
  // last.
  const VKString *candidates[] = {picture->file.names[3].get(), picture->file.names[1].get(),
                                  picture->Name.get(), picture->file.names[4].get(),
                                  linkPath(picture)};
  std::optional<std::string> text;
  for (const VKString *candidate : candidates) {
    if (present(candidate)) {
      text = DSText(candidate);
      break;
    }
  }
  if (!text) {
    const VKLinkFileInfo *link = linkRecord(vkPageItem(), picture);
    if (link != nullptr) text = textIfPresent(link->record.LinkResourceURI.get());
  }
  if (text) {
    std::string base = DSFileNameWithoutExtension(*text);
    // An empty base is not kept, so the placeholder below takes its place.
    if (!base.empty()) name_ = base;
  }
  if (!name_) name_ = DSLocalizedString("[No Disk File]");
  return name_;
}

// Three outcomes: a localized word for an embedded picture, nullopt without a link path, otherwise
// the path. The first and last are kept until setURL() clears them; a missing path is looked for
// again on the next call.
std::optional<std::string> DSImageBoxObject::filePath() const {
  if (filePath_) return filePath_;
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return std::nullopt;
  // Tested before the link path, because an embedded picture may still carry the path it came
  // from.
  if (isEmbedded()) {
    filePath_ = DSLocalizedString("Embedded");
    return filePath_;
  }
  if (!present(linkPath(picture))) return std::nullopt;
  std::string path = DSPlainPath(DSText(linkPath(picture)));
  // A cloud library path is replaced by the local file it resolves to; when it can't be resolved,
  // it stays as it is.
  if (CCLibraryManager::isCCPath(path)) {
    if (auto resolved = CCLibraryManager::shared().imageURLFromPath(path))
      path = resolved->string();
  }
  filePath_ = path;
  return filePath_;
}

std::optional<std::string> DSImageBoxObject::masterPageStr() const {
  if (masterPageStr_) return masterPageStr_;
  const VKPageItem *item = vkPageItem();
  if (item == nullptr || (item->record.itemFlags & kVKPageItemMasterItem) == 0 ||
      item->record.parentSpread == nullptr) {
    return std::nullopt;
  }
  const VKSpreadRec &master = item->record.parentSpread->record;
  std::string text = present(master.NamePrefix.get()) ? DSText(master.NamePrefix.get()) : "";
  const std::string base = present(master.BaseName.get()) ? DSText(master.BaseName.get()) : "";
  // Prefix "A" and base name "Master" give "A-Master". The dash is left out when there is no
  // prefix, and a prefix alone stands by itself.
  if (!base.empty()) text += (text.empty() ? "" : "-") + base;
  masterPageStr_ = text.empty() ? DSLocalizedString("Master Page") : text;
  return masterPageStr_;
}

DSPageObject *DSImageBoxObject::page() const {
  const VKPageItem *item = vkPageItem();
  DSDocumentObject *document = documentObject();
  if (item == nullptr || document == nullptr || usedInMaster()) return nullptr;
  // The page number doubles as the id under which the document keeps its page elements.
  return static_cast<DSPageObject *>(
      document->elementWithID(DSElementKind::page, static_cast<uint32_t>(item->record.pageNumber)));
}

// Returns 0 for an item on a master, -1 when the page is unknown, and the page number otherwise.
int32_t DSImageBoxObject::pageNumber() const {
  const VKPageItem *item = vkPageItem();
  if (item == nullptr) return -1;
  if (usedInMaster()) return 0;
  int32_t number = -1;
  // Anchored items take the number from the page item, others from the picture record.
  if ((item->record.itemFlags & kVKPageItemAnchored) != 0) {
    number = item->record.pageNumber;
  } else if (const VKPicBoxRec *picture = vkPicBoxRec()) {
    number = picture->pageNumber;
  }
  // A stored 0 is reported as -1, since 0 is reserved for master items.
  return number == 0 ? -1 : number;
}

bool DSImageBoxObject::usedInMaster() const {
  const VKPageItem *item = vkPageItem();
  return item != nullptr && (item->record.itemFlags & kVKPageItemMasterItem) != 0;
}

VKCGRect DSImageBoxObject::frame() const {
  const VKPageItem *item = vkPageItem();
  // An all-zero rectangle stands for "not computed yet", so a frame that really is all zero is
  // computed again on each call.
  const bool unset = frame_.x == 0 && frame_.y == 0 && frame_.width == 0 && frame_.height == 0;
  if (item == nullptr || !unset) return frame_;
  const VKDocumentDataRec *record = documentObject()->vkDocumentDataRecPtr();
  // The empty answer is not stored, so the frame is computed once the flag has been cleared.
  if ((record->viewFlags & kDVViewFlagClicksDisabled) != 0) return VKCGRect{};
  frame_ = DSObject::frameFor(item, record);
  return frame_;
}

// Returns 4 for an embedded picture, 0 when the image is at hand, 3 when a link path is set but
// its file was not found, and 5 when there is no picture or nothing to go by. Embedded comes
// first, since such a picture may also have a link path whose file is gone.
int32_t DSImageBoxObject::status() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return 5;
  if (isEmbedded()) return 4;
  if (present(linkPath(picture))) return (picture->flags & kDSPictureFileFound) != 0 ? 0 : 3;
  // Reached only without a link path: either flag is then enough for 0.
  if ((picture->flags & (kDSPictureFileFound | kDSPictureSingleImage)) != 0) return 0;
  return 5;
}

bool DSImageBoxObject::fileExists() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  return picture != nullptr && (picture->flags & kDSPictureFileFound) != 0;
}

// Goes by the found flag, so a picture that is not embedded and has no link path counts as missing
// too.
bool DSImageBoxObject::isMissing() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  return picture != nullptr && !isEmbedded() && (picture->flags & kDSPictureFileFound) == 0;
}

// Image data must be present, and then one of three signs is enough; the last is that no link path
// exists from which the data could be read. The path is taken from the record directly because
// filePath() calls this method, and calling it here would never end.
bool DSImageBoxObject::isEmbedded() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr || !VKPictureHasImageData(*picture)) return false;
  return picture->values[4] != 0 || (picture->flags & kDSPictureEmbeddedKinds) != 0 ||
         !present(linkPath(picture));
}

bool DSImageBoxObject::nonPrinting() const {
  const VKPageItem *item = vkPageItem();
  if (item == nullptr) return false;
  // The item's flags are tested before the picture record, so a box without a picture can still be
  // nonprinting.
  if ((item->record.itemFlags & (kVKPageItemNonprinting | kItemSecondNonprinting)) != 0)
    return true;
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return false;
  return (picture->flags & kDSPictureNonprinting) != 0 || (picture->flags & kDSPictureVisible) == 0;
}

bool DSImageBoxObject::hidden() const {
  const VKPageItem *item = vkPageItem();
  if (item == nullptr) return false;
  // The two bits have opposite senses: a cleared visible bit hides the item, and so does a set
  // hidden bit.
  if ((item->record.itemFlags & kVKPageItemVisible) == 0 ||
      (item->record.itemFlags & kItemHidden) != 0)
    return true;
  const VKPicBoxRec *picture = vkPicBoxRec();
  return picture != nullptr && (picture->flags & kDSPictureVisible) == 0;
}

int64_t DSImageBoxObject::size() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return -1;
  if ((picture->flags & kDSPictureFileFound) != 0) return picture->fileSize;
  // With fileSize 5000 and secondSize 1200, a found file gives 5000 and one not found gives 1200;
  // if secondSize is 0, the answer is 5000 again.
  return picture->secondSize != 0 ? picture->secondSize : picture->fileSize;
}

double DSImageBoxObject::opacity() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  return picture != nullptr ? picture->opacity : -1;
}

// Three answers: 1 or 0 when the question applies, and -1 without a picture or in colour modes 0,
// 1 and 5. Either the flag or a credentials path is enough for 1.
int32_t DSImageBoxObject::hasContentCredentials() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  const int32_t mode = picture_.colorMode();
  if (picture == nullptr || mode == 0 || mode == 1 || mode == 5) return -1;
  const VKImageInfo &info = picture->imageInfo;
  return (info.flags & kVKImageInfoContentCredentials) != 0 ||
                 present(VKImageInfoText(&info, kVKImageInfoCredentialsPath))
             ? 1
             : 0;
}

int32_t DSImageBoxObject::usesGenerativeAI() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  const int32_t mode = picture_.colorMode();
  // Lists the modes that do apply, unlike hasContentCredentials(), which lists those that don't:
  // mode 2 gets -1 here but 0 or 1 there.
  if (picture == nullptr || (mode != 3 && mode != 4 && mode != 311)) return -1;
  return (picture->imageInfo.flags & kVKImageInfoGenerativeAI) != 0 ? 1 : 0;
}

bool DSImageBoxObject::hasAIPromptStr() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  return picture != nullptr && present(picture->file.seventhName.get());
}

std::optional<std::string> DSImageBoxObject::getAIPromptStr() const {
  if (aiPromptStr_) return aiPromptStr_;
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return std::nullopt;
  // An absent prompt leaves the member unset, so it is read again on the next call.
  aiPromptStr_ = textIfPresent(picture->file.seventhName.get());
  return aiPromptStr_;
}

bool DSImageBoxObject::iccProfileOverride() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return false;
  const VKString *override = picture->profile.read().profileName.get();
  const VKString *profile =
      VKImageInfoText(&picture->imageInfo, kVKImageInfoProfileDescriptionText);
  // Compares names only: both must be present and differ. The override flag that iccProfileStr()
  // tests plays no part here.
  return present(override) && present(profile) && !override->isEqualToString(profile);
}

// Gives a text only for the file types listed below, and only a text that was found is kept.
std::optional<std::string> DSImageBoxObject::iccProfileStr() const {
  if (iccProfileStr_) return iccProfileStr_;
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return std::nullopt;
  static const uint32_t kWithProfile[] = {
      code("..CT"),  code("8BPS"), code("BMP\0"), code("GIFf"),  code("HEIF"),
      code("JP2\0"), code("JPEG"), code("JPF\0"), code("JPS\0"), code("MPO\0"),
      code("PNGf"),  code("TIFF"), code("WEBP")};
  bool listed = false;
  for (uint32_t type : kWithProfile) listed = listed || type == fileType(picture);
  if (!listed) return std::nullopt;
  const VKString *override = picture->profile.read().profileName.get();
  const VKString *profile =
      VKImageInfoText(&picture->imageInfo, kVKImageInfoProfileDescriptionText);
  std::string text;
  // With the flag set, an override named "Coated" shows as "+ Coated (override)"; without the flag
  // it shows as "Coated". The image's own profile is used when no override name is present.
  if ((picture->flags & kDSPictureProfileOverride) != 0 && present(override)) {
    text = "+ " + DSText(override) + " (override)";
  } else if (present(override)) {
    text = DSText(override);
  } else if (present(profile)) {
    text = DSText(profile);
  }
  if (text.empty()) return std::nullopt;
  iccProfileStr_ = text;
  return iccProfileStr_;
}

int32_t DSImageBoxObject::transparencyBlendMode() const {
  // 16 lies just past the valid modes 0 to 15 and marks a mode not read yet. A stored value
  // outside that range gives 0 and is not kept, so it is checked again next time.
  if (blendMode_ == 16) {
    const VKPicBoxRec *picture = vkPicBoxRec();
    if (picture == nullptr || picture->blendMode < 0 || picture->blendMode > 15) return 0;
    blendMode_ = picture->blendMode;
  }
  return blendMode_;
}

// The model keeps no XML tag on page items, so a found picture box answers
// 0 (no tag).
int32_t DSImageBoxObject::boxTagId() const {
  // Here -1 means not looked up yet. It is also the answer without a picture, so that case is
  // tried again on the next call.
  if (boxTagId_ != -1) return boxTagId_;
  if (vkPicBoxRec() == nullptr) return -1;
  boxTagId_ = 0;
  return boxTagId_;
}

int32_t DSImageBoxObject::frameType() const {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  // Without a page item there is no stroke, and the answer is 0 as for a cleared flag.
  return stroke != nullptr && (stroke->flags & kVKStrokeClosedKind) != 0 ? 1 : 0;
}

double DSImageBoxObject::frameWeight() const {
  const VKStrokeState *stroke = vkGraphicsStrokeRecPtr();
  // A missing stroke and a negative weight both give 0, so callers never get a weight below zero.
  return stroke != nullptr && stroke->weight > 0 ? stroke->weight : 0;
}

bool DSImageBoxObject::isCCImage() const {
  const VKPicBoxRec *picture = vkPicBoxRec();
  if (picture == nullptr) return false;
  // This name alone decides, and testing it first saves the path lookup. fileName() calls this
  // method, which must therefore not ask for the file name in turn.
  if (present(picture->file.names[1].get())) return true;
  const std::optional<std::string> path = filePath();
  return path && CCLibraryManager::isCCPath(*path);
}
