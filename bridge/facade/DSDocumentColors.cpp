// The document facade's colour counts: the swatches counted under filters.

#include "bridge/facade/DSDocumentColors.h"

#include <cassert>
#include <string>

#include "bridge/facade/DSDocumentObject.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"

// A colour count kept in *counter (negative: not yet), whatever the query
// answers. Without a record the count is 0 and is kept as 0: a facade is made
// only for a read document, so a record missing at the first call never
// appears later. Once the document data is released every count answers 0,
// as the facade's other counts do.
template <typename Compute>
int32_t DSDocumentColors::kept(int32_t *counter, Compute compute) {
  if (document_.vkDocumentDataRecPtr() == nullptr) {
    if (*counter < 0) *counter = 0;
    return 0;
  }
  if (*counter < 0) *counter = compute();
  return *counter;
}

int32_t DSDocumentColors::colorCountOnlyUsed(bool onlyUsed, bool onlyValidColors,
                                             const int32_t *colorType) {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  // Released document data answers 0 before any kept answer (see kept()).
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
  return kept(&colorCount_, [this] { return colorCountOnlyUsed(false, false); });
}

int32_t DSDocumentColors::validColorCount() {
  return kept(&validColorCount_, [this] { return colorCountOnlyUsed(false, true); });
}

int32_t DSDocumentColors::usedColorCount() {
  return kept(&usedColorCount_, [this] { return colorCountOnlyUsed(true, true); });
}

int32_t DSDocumentColors::unusedColorCount() {
  return kept(&unusedColorCount_, [this] { return validColorCount() - usedColorCount(); });
}

int32_t DSDocumentColors::spotColorCount() {
  return kept(&spotColorCount_, [this] {
    const int32_t spot = 0;
    return colorCountOnlyUsed(false, true, &spot);
  });
}

int32_t DSDocumentColors::usedSpotColorCount() {
  return kept(&usedSpotColorCount_, [this] {
    const int32_t spot = 0;
    return colorCountOnlyUsed(true, true, &spot);
  });
}

int32_t DSDocumentColors::unusedSpotColorCount() {
  return kept(&unusedSpotColorCount_, [this] { return spotColorCount() - usedSpotColorCount(); });
}
