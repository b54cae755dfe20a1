// The document facade's properties: file, page set-up and the properties of
// documents made from one image. All but the blend mode are read from the
// record at each call.

#include <cmath>
#include <cstdio>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSLocalizedString.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"

namespace {

// Seconds from 1601 to 1970.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;

std::optional<std::string> textOf(const VKString *text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text->cString());
}

}  // namespace

std::optional<std::string> DSDocumentObject::filePath() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || record->sourcePath == nullptr) return std::nullopt;
  const char *path = record->sourcePath->UTF8String();
  if (path == nullptr) return std::nullopt;
  return std::string(path);
}

std::optional<std::string> DSDocumentObject::url() const {
  const std::optional<std::string> path = filePath();
  if (!path) return std::nullopt;
  return DSFileURLFromPath(*path);
}

std::optional<std::string> DSDocumentObject::name() const {
  std::optional<std::string> path = filePath();
  if (!path) return std::nullopt;
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  const size_t slash = path->rfind('/');
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

std::string DSDocumentObject::documentTitle() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return "?";
  if (record->sourcePath == nullptr) return "";
  VKRef<VKString> text = VKRef<VKString>::adopt(new VKString(""));
  record->sourcePath->appendFileNameTo(text.get(), true);
  return text->cString();
}

uint32_t DSDocumentObject::documentType() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  const uint32_t type = record->documentType;
  return (type >= kVKDocumentTypeInDesign && type <= kVKDocumentTypeBMP) ||
                 type == kVKDocumentTypePublisher
             ? type
             : kVKDocumentTypeUnknown;
}

double DSDocumentObject::documentVersion() {
  if (DSPDFInfoObject *info = pdfInfo()) return info->version();
  const vkReader::VKDocument *document = vkDocumentPtr();
  if (document == nullptr) return -1;
  return (document->fileVersion >> 8) + (document->fileMinorVersion >> 4) / 10.0;
}

uint64_t DSDocumentObject::fileSize() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr && record->fileSize > 0 ? static_cast<uint64_t>(record->fileSize) : 0;
}

// A time of 0 is no date.
std::optional<int64_t> DSDocumentObject::dateFromTicks(uint64_t ticks) const {
  if (ticks == 0) return std::nullopt;
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

std::optional<int64_t> DSDocumentObject::creationDate() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return std::nullopt;
  return dateFromTicks(record->fileCreationTime != 0 ? record->fileCreationTime
                                                     : record->creationTime);
}

std::optional<int64_t> DSDocumentObject::modificationDate() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return std::nullopt;
  if (record->fileModificationTime != 0) return dateFromTicks(record->fileModificationTime);
  if (record->fileCreationTime != 0) return dateFromTicks(record->fileCreationTime);
  return dateFromTicks(record->modificationTime);
}

DSSize DSDocumentObject::pageSize() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return DSSize{};
  return DSSize{record->documentPreference.PageWidth, record->documentPreference.PageHeight};
}

bool DSDocumentObject::facingPages() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr &&
         (record->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
}

// The model keeps no orientation flag: a page wider than high is landscape.
int32_t DSDocumentObject::orientation() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  return record->documentPreference.PageWidth > record->documentPreference.PageHeight ? 1 : 0;
}

DSQuadruple DSDocumentObject::margins() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return DSQuadruple{};
  const VKMarginPreference &margin = record->marginPreference;
  return DSQuadruple{margin.Top, margin.Bottom, margin.Left, margin.Right};
}

DSQuadruple DSDocumentObject::slugs() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return DSQuadruple{};
  const VKDocumentPreference &document = record->documentPreference;
  return DSQuadruple{document.SlugTopOffset, document.SlugBottomOffset,
                     document.SlugInsideOrLeftOffset, document.SlugRightOrOutsideOffset};
}

DSQuadruple DSDocumentObject::bleeds() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return DSQuadruple{};
  const VKDocumentPreference &document = record->documentPreference;
  return DSQuadruple{document.DocumentBleedTopOffset, document.DocumentBleedBottomOffset,
                     document.DocumentBleedInsideOrLeftOffset,
                     document.DocumentBleedOutsideOrRightOffset};
}

int32_t DSDocumentObject::displayUnits() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr)
    return DSCurrentLocaleIsUSEnglish() ? DSDisplayUnitsPoints : DSDisplayUnitsMillimeters;
  const int32_t index = DSMeasurementUnitsIndex(record->viewPreference.HorizontalMeasurementUnits);
  if (index >= 0 && index <= 8) return DSDisplayUnitsPoints + index;
  std::fprintf(stderr, "Unhandled data units: %d\n", index);
  return DSDisplayUnitsPoints;
}

int32_t DSDocumentObject::intent() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 3;
  switch (record->documentPreference.Intent) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
    case 3:
      return 2;
    default:
      return 3;
  }
}

std::optional<std::string> DSDocumentObject::cmykProfileStr() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || record->documentPreference.Intent != 0) return std::nullopt;
  return textOf(record->CMYKProfile);
}

std::optional<std::string> DSDocumentObject::rgbProfileStr() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || record->documentPreference.Intent != 0) return std::nullopt;
  return textOf(record->RGBProfile);
}

// The types 6 to 22: Illustrator, Photoshop, TIFF, the whole JPEG family
// (JPEG 2000, stereoscopic and multi-picture JPEG included), PNG, GIF, BMP,
// EPS and the image kinds after them.
bool DSDocumentObject::docIsImage() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return false;
  const uint32_t type = record->documentType;
  return type >= kVKDocumentTypeIllustrator && type <= kVKDocumentTypePCX;
}

bool DSDocumentObject::isSingleImageDoc() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return false;
  const uint32_t type = record->documentType;
  return !((type >= 1 && type <= 9) || (type >= 23 && type <= 27) || type == 31);
}

double DSDocumentObject::width() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return -1;
  const VKImageInfo &image = record->imageInfo;
  if (image.pixelWidth != 0 && image.valid != 0 && image.horizontalResolution != 0) {
    return 72.0 / image.horizontalResolution * image.pixelWidth;
  }
  const double page = record->documentPreference.PageWidth;
  return page != 0 ? page : -1;
}

double DSDocumentObject::height() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return -1;
  const VKImageInfo &image = record->imageInfo;
  if (image.pixelHeight != 0 && image.valid != 0 && image.verticalResolution != 0) {
    return 72.0 / image.verticalResolution * image.pixelHeight;
  }
  const double page = record->documentPreference.PageHeight;
  return page != 0 ? page : -1;
}

int32_t DSDocumentObject::colorMode() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  const int32_t mode = record->imageInfo.colorMode;
  return (mode >= 1 && mode <= 9) || mode == 255 || mode == 311 ? mode : 0;
}

double DSDocumentObject::hRes() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->imageInfo.horizontalResolution : -1;
}

double DSDocumentObject::vRes() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->imageInfo.verticalResolution : -1;
}

// The image's extra channels are its alpha channels unless they are spot
// channels.
bool DSDocumentObject::hasAlphaChannel() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr &&
         record->imageInfo.hasAlpha - DSSpotChannelCount(record->imageInfo) > 0;
}

bool DSDocumentObject::hasSpotChannel() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr && DSSpotChannelCount(record->imageInfo) != 0;
}

int32_t DSDocumentObject::hasContentCredentials() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || !docIsImage()) return -1;
  const VKImageInfo &image = record->imageInfo;
  return (image.flags & kVKImageInfoContentCredentials) != 0 ||
                 VKImageInfoText(&image, kVKImageInfoCredentialsPath) != nullptr
             ? 1
             : 0;
}

int32_t DSDocumentObject::usesGenerativeAI() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || !docIsImage()) return -1;
  return (record->imageInfo.flags & kVKImageInfoGenerativeAI) != 0 ? 1 : 0;
}

bool DSDocumentObject::hasAIPromptStr() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr && record->aiPromptText != nullptr && record->aiPromptText->length() > 0;
}

// The model keeps no blend mode of its single image: an image document
// blends normally (0). Read once and kept.
int32_t DSDocumentObject::transparencyBlendMode() {
  if (blendMode_ != 16) return blendMode_;
  if (vkDocumentDataRecPtr() == nullptr) return 16;
  blendMode_ = 0;
  return blendMode_;
}

std::optional<std::string> DSDocumentObject::imageICCProfileStr() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return std::nullopt;
  return textOf(VKImageInfoText(&record->imageInfo, kVKImageInfoProfileDescriptionText));
}

// The bleed is given in the document's display unit when that is inches or
// millimetres, else in points.
int32_t DSDocumentObject::bleedUnits() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  const int32_t index = DSMeasurementUnitsIndex(record->viewPreference.HorizontalMeasurementUnits);
  if (index == 2 || index == 3) return 1;
  if (index == 4) return 2;
  return 0;
}

double DSDocumentObject::imageBleedVal() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || (record->imageInfo.valid != 0 && isSingleImageDoc())) return 0;
  return record->documentPreference.DocumentBleedTopOffset;
}

std::string DSDocumentObject::imageBleedStr() const {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || (record->imageInfo.valid != 0 && isSingleImageDoc())) return "-";
  double value = imageBleedVal();
  const int32_t units = bleedUnits();
  if (value > 0) {
    if (units == 1) value /= 72.0;
    // A millimetre is exactly 72 / 25.4 points.
    if (units == 2) value /= 72.0 / 25.4;
  }
  char text[64] = {};
  VKFormatDouble(text, 3, value);
  return std::string(text) + (units == 1 ? " in" : units == 2 ? " mm" : " pt");
}
