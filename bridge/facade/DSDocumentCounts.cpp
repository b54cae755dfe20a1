// The document facade's counts and their caches.

#include <cassert>
#include <string>

#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSDocumentRecords.h"
#include "bridge/facade/DSFontObject.h"
#include "engine/fonts_colours/fonts/VKFontResolution.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"

namespace {

// Answers how many fonts, images, colours, styles, stories and pages a document has, from the
// lists and counters of its data record. Plain list lengths are read afresh through countOf, which
// takes a null list as 0 and caps at INT32_MAX. Font and image counts that need a walk go through
// cachedCount, which calls a compute method and keeps the answer in a member where a negative
// value means not computed. Colour counts come from one filtered walk over the swatches, kept in a
// map by filter and, for the getters without a parameter, also in a member. The two clear methods
// reset font and image counters only.
int32_t countOf(const VKBinaryDict *dictionary) {
  return dictionary != nullptr
             ? static_cast<int32_t>(std::min<int64_t>(dictionary->count(), INT32_MAX))
             : 0;
}

int32_t countOf(const VKArray *array) {
  return array != nullptr ? static_cast<int32_t>(std::min<int64_t>(array->count(), INT32_MAX)) : 0;
}

// How many of the document's image boxes pass test; *keep turns false when
// the document has no image-box list yet.
int32_t countImageBoxes(const VKDocumentDataRec *record, bool *keep,
                        bool (*test)(const VKPageItem *)) {
  // A missing list is different from an empty one: an empty list gives a 0 worth keeping, a
  // missing one a 0 that must be asked for again once the list exists.
  if (record == nullptr || record->imageBoxes == nullptr) {
    *keep = false;
    return 0;
  }
  int32_t count = 0;
  for (int64_t index = 0; index < record->imageBoxes->count(); ++index) {
    // The cast gives null for a null entry or an object of another class, so such entries are
    // skipped and test gets a real item.
    const auto *item = dynamic_cast<const VKPageItem *>(record->imageBoxes->objectAtIndex(index));
    if (item != nullptr && test(item)) ++count;
  }
  return count;
}

}  // namespace

// Computes into the counter when it is negative; compute says whether its
// answer is stored.
int32_t DSDocumentObject::cachedCount(int32_t *counter,
                                      int32_t (DSDocumentObject::*compute)(bool *store)) {
  // Without a record the counter stays untouched, so a record that appears later is still counted.
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  // Zero is a finished answer here; a document with no missing images is not walked again.
  if (*counter >= 0) return *counter;
  // The compute methods only ever turn this false, so an early return that leaves it alone has its
  // answer stored.
  bool keep = true;
  const int32_t value = (this->*compute)(&keep);
  if (keep) *counter = value;
  return value;
}

// Not cached, since the length is at hand; clearImageDataCache therefore has nothing to reset for
// it.
int32_t DSDocumentObject::imageBoxCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? countOf(record->imageBoxes) : 0;
}

int32_t DSDocumentObject::computeMissingImages(bool *keep) {
  // Returns with keep still true, so the 0 for a PDF is stored and the image boxes are never
  // tested.
  if (isPDF()) return 0;
  return countImageBoxes(vkDocumentDataRecPtr(), keep, DSPictureIsMissing);
}

int32_t DSDocumentObject::computeEmbeddedImages(bool *keep) {
  return countImageBoxes(vkDocumentDataRecPtr(), keep, DSPictureIsEmbedded);
}

int32_t DSDocumentObject::missingImageCount() {
  // The counter and the compute method must belong together: cachedCount stores whatever the
  // method returns in the counter it is given.
  return cachedCount(&missingImageCount_, &DSDocumentObject::computeMissingImages);
}

int32_t DSDocumentObject::embeddedImageCount() {
  return cachedCount(&embeddedImageCount_, &DSDocumentObject::computeEmbeddedImages);
}

int32_t DSDocumentObject::computeFontCount(bool *keep) {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || record->fontFamilies == nullptr) {
    *keep = false;
    return 0;
  }
  // Summed in 64 bits and capped only at the end, so a large total stops at INT32_MAX instead of
  // wrapping to a negative value, which cachedCount would take for not computed.
  int64_t count = 0;
  for (int64_t index = 0; index < record->fontFamilies->count(); ++index) {
    const auto *family =
        dynamic_cast<const VKFontFamily *>(record->fontFamilies->objectAtIndex(index));
    // A family that passes the test adds its slots, not 1, so the result can be larger than the
    // number of families.
    if (family != nullptr && DSFontFamilyCounts(family)) count += DSFontFamilySlots(family);
  }
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

int32_t DSDocumentObject::computeUsedFonts(bool *keep) {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || record->usedFonts == nullptr) {
    *keep = false;
    return 0;
  }
  int64_t count = 0;
  for (int64_t index = 0; index < record->usedFonts->count(); ++index) {
    const auto *used = dynamic_cast<const VKUsedFonts *>(record->usedFonts->objectAtIndex(index));
    if (used == nullptr || used->family == nullptr) continue;
    // A family with no style list counts once, but a list that is present and empty adds nothing.
    // Three entries with two styles, no list and an empty list give 2 + 1 + 0 = 3.
    count += used->styles ? countOf(used->styles.get()) : 1;
  }
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// A used font is missing when the font services do not offer it and no
// file of it was found.
int32_t DSDocumentObject::computeMissingFonts(bool *keep) {
  if (isPDF()) return 0;
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  // Both lists have to exist before the answer is kept, although the walk below reads only the
  // used fonts.
  if (record == nullptr || record->fontFamilies == nullptr || record->usedFonts == nullptr) {
    *keep = false;
    return 0;
  }
  int32_t count = 0;
  for (int64_t index = 0; index < record->usedFonts->count(); ++index) {
    const auto *used = dynamic_cast<const VKUsedFonts *>(record->usedFonts->objectAtIndex(index));
    if (used == nullptr || used->family == nullptr) continue;
    // With no styles listed the family stands for its fonts, so it is tested by its own
    // availability and flags and adds at most 1.
    if (!used->styles) {
      if (!VKFontFamilyIsAvailable(used->family) &&
          (used->family->record.fontInformation.flags & kVKFontStateFileFound) == 0)
        ++count;
      continue;
    }
    for (int64_t style = 0; style < used->styles->count(); ++style) {
      const auto *font = dynamic_cast<const VKFontStyle *>(used->styles->objectAtIndex(style));
      // Both tests must fail for a style to count: one that the services lack but whose file was
      // found is not missing.
      if (font != nullptr && !VKFontStyleIsAvailable(font) &&
          (font->record.fontInformation.flags & kVKFontStateFileFound) == 0)
        ++count;
    }
  }
  return count;
}

// The used fonts whose program the document carries: each used font of a
// family, or the family once when no font of it is listed.
int32_t DSDocumentObject::computeEmbeddedFonts(bool *keep) {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr || record->fontFamilies == nullptr || record->usedFonts == nullptr) {
    *keep = false;
    return 0;
  }
  int64_t count = 0;
  for (int64_t index = 0; index < record->usedFonts->count(); ++index) {
    const auto *used = dynamic_cast<const VKUsedFonts *>(record->usedFonts->objectAtIndex(index));
    if (used == nullptr || used->family == nullptr) continue;
    if (!used->styles) {
      // The null style asks about the family as a whole, as there is no single font to test.
      if (DSUsedFontIsEmbedded(used->family, nullptr, record)) ++count;
      continue;
    }
    for (int64_t style = 0; style < used->styles->count(); ++style) {
      const auto *font = dynamic_cast<const VKFontStyle *>(used->styles->objectAtIndex(style));
      // Styles are tested one by one, so a family with three used styles of which two are embedded
      // adds 2.
      if (font != nullptr && DSUsedFontIsEmbedded(used->family, font, record)) ++count;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

int32_t DSDocumentObject::fontCount() {
  return cachedCount(&fontCount_, &DSDocumentObject::computeFontCount);
}
int32_t DSDocumentObject::usedFontCount() {
  return cachedCount(&usedFontCount_, &DSDocumentObject::computeUsedFonts);
}
int32_t DSDocumentObject::missingFontCount() {
  return cachedCount(&missingFontCount_, &DSDocumentObject::computeMissingFonts);
}
int32_t DSDocumentObject::embeddedFontCount() {
  return cachedCount(&embeddedFontCount_, &DSDocumentObject::computeEmbeddedFonts);
}

// Counts the swatches that pass the requested filters. A null colorType means any model; it is a
// pointer because 0 is itself a model that callers filter by.
int32_t DSDocumentObject::colorCountOnlyUsed(bool onlyUsed, bool onlyValidColors,
                                             const int32_t *colorType) {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  // The key spells out the three filters: used, valid and model 0 give "1_1_0", while the same
  // without a model gives "1_1_". The empty tail keeps the unfiltered count apart from every
  // model, 0 included.
  const std::string key = std::to_string(onlyUsed ? 1 : 0) + "_" +
                          std::to_string(onlyValidColors ? 1 : 0) + "_" +
                          (colorType != nullptr ? std::to_string(*colorType) : std::string());
  if (auto found = colorCounts_.find(key); found != colorCounts_.end()) return found->second;
  if (record->swatches == nullptr) return 0;
  // Goes up only when the swatches are really walked; an answer from the map leaves it alone.
  ++swatchWalks_;
  int32_t count = 0;
  for (int64_t index = 0; index < record->swatches->count(); ++index) {
    const auto *swatch = dynamic_cast<const VKColorData *>(record->swatches->objectAtIndex(index));
    if (swatch == nullptr) continue;
    const VKColorDataRec &color = swatch->record;
    const bool used = VKColorUsageHasBit(&color.usage, kVKColorUsedBit);
    if (onlyValidColors) {
      const bool named = color.Name && color.Name->length() > 0;
      // A valid swatch is visible, is not marked as no colour, has a creator ID, and has either a
      // name or a base colour. An unnamed swatch with baseColorID 7 passes the name test, one with
      // 0 does not. A swatch with the lowest flag bit set must also be in use.
      if ((color.flags & kVKColorRecordNoColor) != 0 ||
          (color.flags & kVKColorRecordVisible) == 0 || color.SwatchCreatorID == 0 ||
          (!named && color.baseColorID == 0) || ((color.flags & 1u) != 0 && !used)) {
        continue;
      }
    }
    // Still needed after the validity test, which lets an unused swatch through when its lowest
    // flag bit is clear.
    if (onlyUsed && !used) continue;
    if (colorType != nullptr && color.Model != *colorType) continue;
    ++count;
  }
  colorCounts_[key] = count;
  return count;
}

int32_t DSDocumentObject::usedColorCount(const int32_t *colorType) {
  if (colorType == nullptr) return colorCountOnlyUsed(true, true);
  // The range is checked only in builds with assertions on. A value of -1 is compared with Model
  // like any other; only a null pointer switches the model filter off.
  assert(*colorType >= -1 && *colorType <= 3 && "value >= -1 && value <= 3");
  return colorCountOnlyUsed(true, true, colorType);
}

int32_t DSDocumentObject::colorCount() {
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  if (colorCount_ < 0) colorCount_ = colorCountOnlyUsed(false, false);
  return colorCount_;
}

int32_t DSDocumentObject::validColorCount() {
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  if (validColorCount_ < 0) validColorCount_ = colorCountOnlyUsed(false, true);
  return validColorCount_;
}

int32_t DSDocumentObject::usedColorCount() {
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  if (usedColorCount_ < 0) usedColorCount_ = colorCountOnlyUsed(true, true);
  return usedColorCount_;
}

int32_t DSDocumentObject::unusedColorCount() {
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  // Used colours pass the same validity test plus one more, so over the same swatches they are a
  // subset of the valid ones: 12 valid and 5 used leave 7. Changing the filters of one getter
  // without the other would break this subtraction.
  if (unusedColorCount_ < 0) unusedColorCount_ = validColorCount() - usedColorCount();
  return unusedColorCount_;
}

int32_t DSDocumentObject::spotColorCount() {
  const int32_t spot = 0;
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  // Model 0 is passed by address, which is enough because the callee reads it during the call and
  // puts its value, not the pointer, into the key.
  if (spotColorCount_ < 0) spotColorCount_ = colorCountOnlyUsed(false, true, &spot);
  return spotColorCount_;
}

int32_t DSDocumentObject::usedSpotColorCount() {
  const int32_t spot = 0;
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  if (usedSpotColorCount_ < 0) usedSpotColorCount_ = colorCountOnlyUsed(true, true, &spot);
  return usedSpotColorCount_;
}

int32_t DSDocumentObject::unusedSpotColorCount() {
  if (vkDocumentDataRecPtr() == nullptr) return 0;
  // Both terms use the same model and validity filters, so the difference counts valid swatches of
  // model 0 that are not in use.
  if (unusedSpotColorCount_ < 0) unusedSpotColorCount_ = spotColorCount() - usedSpotColorCount();
  return unusedSpotColorCount_;
}

int32_t DSDocumentObject::storyCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? countOf(record->stories) : 0;
}

int32_t DSDocumentObject::textBoxCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? countOf(record->textBoxes) : 0;
}

int32_t DSDocumentObject::lineCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? countOf(record->lines) : 0;
}

// The page number the first section starts at, read once and then kept. Later sections have no
// say.
int32_t DSDocumentObject::startPage() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 1;
  if (startingPageNum_ >= 0) return startingPageNum_;
  const auto *section = record->sections != nullptr && record->sections->count() > 0
                            ? dynamic_cast<const VKSection *>(record->sections->objectAtIndex(0))
                            : nullptr;
  const int32_t start = section != nullptr ? section->record.PageNumberStart : 0;
  // Zero, a negative start and a missing section all become 1, so the stored value is at least 1
  // and never looks like the negative "not read yet". A start of 5 stays 5, a start of 0 becomes
  // 1.
  startingPageNum_ = start > 0 ? start : 1;
  return startingPageNum_;
}

// Without a record this answers 1, unlike the list counts, which answer 0. With one, the record's
// number is passed on unchanged.
int32_t DSDocumentObject::pageCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->pageCount : 1;
}

int32_t DSDocumentObject::spreadCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->spreadCount : 1;
}

int32_t DSDocumentObject::artboardCount() { return pageCount(); }

int32_t DSDocumentObject::masterSpreadCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? record->masterSpreadCount : 1;
}

int32_t DSDocumentObject::interactiveElementCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  // The list decides whenever it exists, even when empty. Only without it is the record's own
  // counter used, with a negative value taken as 0.
  if (record->interactiveElements == nullptr)
    return record->interactiveElementCount > 0 ? record->interactiveElementCount : 0;
  return countOf(record->interactiveElements);
}

int32_t DSDocumentObject::paraStyleCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  // The styles are looked up in their group on each call, and a null result counts as 0.
  return record != nullptr ? countOf(DSStylesOf(record->paragraphStyleGroup)) : 0;
}

int32_t DSDocumentObject::charStyleCount() {
  const VKDocumentDataRec *record = vkDocumentDataRecPtr();
  return record != nullptr ? countOf(DSStylesOf(record->characterStyleGroup)) : 0;
}

// Sends the next call of these three getters back through cachedCount to a new walk.
// usedFontCount_ is kept: its walk reads only the used-font list, not whether a font is available
// or embedded.
void DSDocumentObject::clearFontDataCache() {
  fontCount_ = -1;
  embeddedFontCount_ = -1;
  missingFontCount_ = -1;
}

void DSDocumentObject::clearImageDataCache() {
  embeddedImageCount_ = -1;
  missingImageCount_ = -1;
}
