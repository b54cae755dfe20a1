// The document facade's colour counts: the swatches counted under filters.

#include "bridge/facade/DSDocumentColors.h"

#include <cassert>
#include <string>

#include "bridge/facade/DSDocumentObject.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"

int32_t DSDocumentColors::colorCountOnlyUsed(bool onlyUsed, bool onlyValidColors,
                                             const int32_t *colorType) {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  const std::string key = std::to_string(onlyUsed ? 1 : 0) + "_" +
                          std::to_string(onlyValidColors ? 1 : 0) + "_" +
                          (colorType != nullptr ? std::to_string(*colorType) : std::string());
  if (auto found = colorCounts_.find(key); found != colorCounts_.end()) return found->second;
  if (record->swatches == nullptr) return 0;
  ++swatchWalks_;
  int32_t count = 0;
  for (int64_t index = 0; index < record->swatches->count(); ++index) {
    const auto *swatch = dynamic_cast<const VKColorData *>(record->swatches->objectAtIndex(index));
    if (swatch == nullptr) continue;
    const VKColorDataRec &color = swatch->record;
    const bool used = VKColorUsageHasBit(&color.usage, kVKColorUsedBit);
    if (onlyValidColors) {
      const bool named = color.Name && color.Name->length() > 0;
      if ((color.flags & kVKColorRecordNoColor) != 0 ||
          (color.flags & kVKColorRecordVisible) == 0 || color.SwatchCreatorID == 0 ||
          (!named && color.baseColorID == 0) || ((color.flags & 1u) != 0 && !used)) {
        continue;
      }
    }
    if (onlyUsed && !used) continue;
    if (colorType != nullptr && color.Model != *colorType) continue;
    ++count;
  }
  colorCounts_[key] = count;
  return count;
}

int32_t DSDocumentColors::usedColorCount(const int32_t *colorType) {
  if (colorType == nullptr) return colorCountOnlyUsed(true, true);
  assert(*colorType >= -1 && *colorType <= 3 && "value >= -1 && value <= 3");
  return colorCountOnlyUsed(true, true, colorType);
}

int32_t DSDocumentColors::colorCount() {
  if (document_.vkDocumentDataRecPtr() == nullptr) return 0;
  if (colorCount_ < 0) colorCount_ = colorCountOnlyUsed(false, false);
  return colorCount_;
}

int32_t DSDocumentColors::validColorCount() {
  if (document_.vkDocumentDataRecPtr() == nullptr) return 0;
  if (validColorCount_ < 0) validColorCount_ = colorCountOnlyUsed(false, true);
  return validColorCount_;
}

int32_t DSDocumentColors::usedColorCount() {
  if (document_.vkDocumentDataRecPtr() == nullptr) return 0;
  if (usedColorCount_ < 0) usedColorCount_ = colorCountOnlyUsed(true, true);
  return usedColorCount_;
}

int32_t DSDocumentColors::unusedColorCount() {
  if (document_.vkDocumentDataRecPtr() == nullptr) return 0;
  if (unusedColorCount_ < 0) unusedColorCount_ = validColorCount() - usedColorCount();
  return unusedColorCount_;
}

int32_t DSDocumentColors::spotColorCount() {
  const int32_t spot = 0;
  if (document_.vkDocumentDataRecPtr() == nullptr) return 0;
  if (spotColorCount_ < 0) spotColorCount_ = colorCountOnlyUsed(false, true, &spot);
  return spotColorCount_;
}

int32_t DSDocumentColors::usedSpotColorCount() {
  const int32_t spot = 0;
  if (document_.vkDocumentDataRecPtr() == nullptr) return 0;
  if (usedSpotColorCount_ < 0) usedSpotColorCount_ = colorCountOnlyUsed(true, true, &spot);
  return usedSpotColorCount_;
}

int32_t DSDocumentColors::unusedSpotColorCount() {
  if (document_.vkDocumentDataRecPtr() == nullptr) return 0;
  if (unusedSpotColorCount_ < 0) unusedSpotColorCount_ = spotColorCount() - usedSpotColorCount();
  return unusedSpotColorCount_;
}
