// The properties of a document made from one image. All but the blend
// mode are read from the record at each call.

#include "bridge/facade/DSImageDocumentProperties.h"

#include <cstdio>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSFacadeText.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"

namespace {

std::optional<std::string> textOf(const VKString *text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text->cString());
}

// Flag bit 1 of the description: its pixel size does not give the image's
// size, which is then the page's.
constexpr uint32_t kSizeNotFromPixels = 1u << 1;

// The size in points of pixels at a resolution, when the description gives
// it.
bool sizeFromPixels(const VKImageInfo &image, int32_t pixels, double resolution, double *points) {
  if (pixels == 0 || image.valid == 0 || (image.flags & kSizeNotFromPixels) != 0 || resolution == 0)
    return false;
  *points = 72.0 / resolution * pixels;
  return true;
}

}  // namespace

// The types 6 to 11 and 16 to 22: Illustrator, Photoshop, TIFF, JPEG, PNG,
// GIF, BMP, EPS and the image kinds after them; the JPEG 2000 kinds and the
// stereoscopic and multi-picture JPEGs are not among them.
bool DSImageDocumentProperties::docIsImage() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return false;
  const uint32_t type = record->documentType;
  return (type >= kVKDocumentTypeIllustrator && type <= kVKDocumentTypeJPEG) ||
         (type >= kVKDocumentTypePNG && type <= kVKDocumentTypePCX);
}

// Every type but the page-layout and layered kinds; true without a record.
bool DSImageDocumentProperties::isSingleImageDoc() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return true;
  const uint32_t type = record->documentType;
  return !((type >= 1 && type <= 9) || (type >= 23 && type <= 27) || type == 31);
}

double DSImageDocumentProperties::width() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return -1;
  const VKImageInfo &image = record->imageInfo;
  if (double points = 0;
      sizeFromPixels(image, image.pixelWidth, image.horizontalResolution, &points))
    return points;
  const double page = record->documentPreference.PageWidth;
  return page != 0 ? page : -1;
}

double DSImageDocumentProperties::height() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return -1;
  const VKImageInfo &image = record->imageInfo;
  if (double points = 0;
      sizeFromPixels(image, image.pixelHeight, image.verticalResolution, &points))
    return points;
  const double page = record->documentPreference.PageHeight;
  return page != 0 ? page : -1;
}

int32_t DSImageDocumentProperties::colorMode() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  const int32_t mode = record->imageInfo.colorMode;
  return (mode >= 1 && mode <= 9) || mode == 255 || mode == 311 ? mode : 0;
}

double DSImageDocumentProperties::hRes() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  return record != nullptr ? record->imageInfo.horizontalResolution : -1;
}

double DSImageDocumentProperties::vRes() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  return record != nullptr ? record->imageInfo.verticalResolution : -1;
}

// The image's extra channels are its alpha channels unless they are spot
// channels.
bool DSImageDocumentProperties::hasAlphaChannel() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  return record != nullptr &&
         record->imageInfo.hasAlpha - DSSpotChannelCount(record->imageInfo) > 0;
}

bool DSImageDocumentProperties::hasSpotChannel() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  return record != nullptr && DSSpotChannelCount(record->imageInfo) != 0;
}

int32_t DSImageDocumentProperties::hasContentCredentials() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || !docIsImage()) return -1;
  const VKImageInfo &image = record->imageInfo;
  return (image.flags & kVKImageInfoContentCredentials) != 0 ||
                 VKImageInfoText(&image, kVKImageInfoCredentialsPath) != nullptr
             ? 1
             : 0;
}

int32_t DSImageDocumentProperties::usesGenerativeAI() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || !docIsImage()) return -1;
  return (record->imageInfo.flags & kVKImageInfoGenerativeAI) != 0 ? 1 : 0;
}

bool DSImageDocumentProperties::hasAIPromptStr() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  return record != nullptr && record->aiPromptText != nullptr && record->aiPromptText->length() > 0;
}

// The model keeps no blend mode of its single image: an image document
// blends normally (0). Read once and kept.
int32_t DSImageDocumentProperties::transparencyBlendMode() {
  if (blendMode_ != 16) return blendMode_;
  if (document_.vkDocumentDataRecPtr() == nullptr) return 16;
  blendMode_ = 0;
  return blendMode_;
}

std::optional<std::string> DSImageDocumentProperties::imageICCProfileStr() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return std::nullopt;
  return textOf(VKImageInfoText(&record->imageInfo, kVKImageInfoProfileDescriptionText));
}

// The bleed is given in the document's display unit when that is inches or
// millimetres, else in points: the model keeps no unit of the bleed's own,
// and the inspector shows the bleed in the unit it shows the rest in.
int32_t DSImageDocumentProperties::bleedUnits() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  const int32_t index = DSMeasurementUnitsIndex(record->viewPreference.HorizontalMeasurementUnits);
  if (index == 2 || index == 3) return 1;
  if (index == 4) return 2;
  return 0;
}

double DSImageDocumentProperties::imageBleedVal() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || (record->imageInfo.valid != 0 && isSingleImageDoc())) return 0;
  return record->documentPreference.DocumentBleedTopOffset;
}

std::string DSImageDocumentProperties::imageBleedStr() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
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
