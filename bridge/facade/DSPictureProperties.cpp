// The placed image of a picture-box facade as an image.

#include "bridge/facade/DSPictureProperties.h"

#include <climits>
#include <cmath>

#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/classes/VKPageItem.h"

namespace {

// Description flag bits.
constexpr uint32_t kDescriptionVectorEPS = 1u << 2;

constexpr uint32_t code(const char (&text)[5]) { return VKFileTypeCode(text); }

uint32_t fileType(const VKPicBoxRec *picture) { return picture->imageType; }

int32_t clampToInt(double value) {
  // The comparison is negated so that NaN also lands here and becomes INT32_MIN. The cast below
  // then only sees values inside the int32 range, outside which the conversion would be undefined.
  if (!(value > INT32_MIN)) return INT32_MIN;
  if (value >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t DSPictureProperties::imageType() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  return picture != nullptr ? DSImageTypeForFileType(fileType(picture)) : 0;
}

int32_t DSPictureProperties::colorMode() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  if (picture == nullptr) return 0;
  // The listed modes pass through unchanged and the rest become 0, the same answer as without a
  // picture. A mode of 12, say, is reported as 0.
  switch (const int32_t mode = picture->imageInfo.colorMode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 255:
    case 311:
      return mode;
    default:
      return 0;
  }
}

double DSPictureProperties::xScale() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  if (picture == nullptr) return -1;
  // The scale is the product of the picture's own scale and the placement factor of its box item:
  // 0.5 under a factor of 2 is reported as 1.
  return picture->horizontalScale * box_.vkPageItem()->record.placement[2];
}

double DSPictureProperties::yScale() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  if (picture == nullptr) return -1;
  return picture->verticalScale * box_.vkPageItem()->record.placement[3];
}

namespace {

// PDF pictures and vector EPS files have no resolution.
bool withoutResolution(const VKPicBoxRec *picture) {
  if (fileType(picture) == code("PDF ")) return true;
  // An EPSF picture counts as vector only when the flag bit is set as well. Without the bit it
  // keeps the resolution stored in its image info.
  return fileType(picture) == code("EPSF") &&
         (picture->imageInfo.flags & kDescriptionVectorEPS) != 0;
}

}  // namespace

double DSPictureProperties::hRes() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  if (picture == nullptr || withoutResolution(picture)) return -1;
  return picture->imageInfo.horizontalResolution;
}

double DSPictureProperties::vRes() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  if (picture == nullptr || withoutResolution(picture)) return -1;
  return picture->imageInfo.verticalResolution;
}

double DSPictureProperties::width() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  if (picture == nullptr) return -1;
  const VKImageInfo &info = picture->imageInfo;
  // Pixels become points at 72 to the inch: 301 pixels at 144 per inch give 301 * 0.5 = 150.5. If
  // either number is 0, the content bounds supply the size instead, which also keeps the division
  // away from zero.
  const double value = info.pixelWidth != 0 && info.horizontalResolution != 0
                           ? info.pixelWidth * (72.0 / info.horizontalResolution)
                           : picture->contentBounds.right - picture->contentBounds.left;
  // The fraction is dropped, not rounded, so 150.5 becomes 150 and 0.9 becomes 0. Zero, negative
  // and NaN sizes all end as -1, the answer for no size.
  const int32_t whole = clampToInt(std::trunc(value));
  return whole > 0 ? whole : -1;
}

double DSPictureProperties::height() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  if (picture == nullptr) return -1;
  const VKImageInfo &info = picture->imageInfo;
  // Height chooses its source independently of width: with only a horizontal resolution stored,
  // width comes from the pixels and height from the content bounds.
  const double value = info.pixelHeight != 0 && info.verticalResolution != 0
                           ? info.pixelHeight * (72.0 / info.verticalResolution)
                           : picture->contentBounds.bottom - picture->contentBounds.top;
  const int32_t whole = clampToInt(std::trunc(value));
  return whole > 0 ? whole : -1;
}

int32_t DSPictureProperties::bitsPerChannel() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  return picture != nullptr ? picture->imageInfo.bitsPerChannel : 8;
}

int32_t DSPictureProperties::compression() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  return picture != nullptr ? picture->imageInfo.compression : 0;
}

bool DSPictureProperties::hasAlphaChannel() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  // PNGf pictures answer false before their channels are looked at, even when the image info
  // records alpha.
  if (picture == nullptr || fileType(picture) == code("PNGf")) return false;
  // One sign is enough: a named alpha channel, the alpha field, or a spot channel. A picture with
  // a spot channel therefore reports alpha too, unless it is PNGf.
  return picture->imageInfo.alphaNameCount > 0 || picture->imageInfo.hasAlpha > 0 ||
         DSSpotChannelCount(picture->imageInfo) > 0;
}

bool DSPictureProperties::hasSpotChannel() const {
  const VKPicBoxRec *picture = box_.vkPicBoxRec();
  return picture != nullptr && DSSpotChannelCount(picture->imageInfo) != 0;
}
