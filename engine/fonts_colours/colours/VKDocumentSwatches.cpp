/*
 * Looks up swatches in a document and derives colours from them. The two find functions return
 * pointers to entries the dictionary still owns. Tint swatches and gradient stops refer to other
 * swatches by id, and VKSetupTintColor() and VKMakeGradientColor() resolve these through
 * VKFindColorByID(), following a base colour one level deep. VKSetupTintColor() changes the record
 * it is given, while VKMakeGradientColor() works on copies and leaves the swatches as they are.
 */
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"

#include <algorithm>

#include "engine/fonts_colours/colours/VKGradientData.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/swatches/VKColorNames.h"

namespace {

constexpr int64_t kStopArrayGrowStep = 64;

// Ids of the spot-colour libraries' swatch creators, as inclusive ranges.
struct CreatorIDRange {
  int32_t first;
  int32_t last;
};

// The array length is deduced from the table, so ranges can be added without keeping a count. Both
// ends belong to a range, and a single id is written with equal ends.
template <size_t Count>
bool creatorIDIn(const VKColorDataRec *record, const CreatorIDRange (&ranges)[Count]) {
  if (record == nullptr) return false;
  return std::any_of(std::begin(ranges), std::end(ranges), [record](const CreatorIDRange &range) {
    return record->SwatchCreatorID >= range.first && record->SwatchCreatorID <= range.last;
  });
}

// Copies the whole value array, so entries beyond the count are replaced too. Model, space and
// tint of the destination stay as they were.
void copyColorValues(VKColorDataRec *destination, const VKColorDataRec &source) {
  destination->colorValueCount = source.colorValueCount;
  std::copy(std::begin(source.ColorValue), std::end(source.ColorValue), destination->ColorValue);
}

}  // namespace

VKColorData *VKFindColorByID(const VKDocumentDataRec *document, int32_t colorID) {
  if (document == nullptr || document->swatches == nullptr) return nullptr;
  // Tested before the lookup, so these ids give null even if the dictionary holds an entry for
  // them.
  if (colorID == document->noneSwatchID || colorID == kVKNoColorID || colorID == kVKUnsetColorID) {
    return nullptr;
  }
  // The cast also gives null when the entry is an object of another class.
  return dynamic_cast<VKColorData *>(document->swatches->objectForKey(colorID));
}

// Walks the whole dictionary by index, so the cost grows with the number of swatches, unlike a
// lookup by id.
VKColorData *VKFindColorByName(const VKDocumentDataRec *document, const char *name) {
  if (document == nullptr || document->swatches == nullptr || name == nullptr || name[0] == 0) {
    return nullptr;
  }
  const VKBinaryDict *swatches = document->swatches;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    auto *color = dynamic_cast<VKColorData *>(swatches->objectAtIndex(index));
    if (color == nullptr || !color->record.Name) continue;
    if (VKStrCompare(color->record.Name->cString(), name) == 0) return color;
  }
  return nullptr;
}

bool VKIsBuiltInSwatchID(const VKColorDataRec *record) {
  static const CreatorIDRange kRanges[] = {
      {31495, 31497}, {31500, 31504}, {31510, 31513}, {31515, 31517}, {31519, 31528}};
  return creatorIDIn(record, kRanges);
}

// These ranges lie inside those of VKIsBuiltInSwatchID(), so a true here implies a true there. The
// reverse does not hold: 31496 is found just by the other.
bool VKIsBuiltInSwatchIDAlt(const VKColorDataRec *record) {
  static const CreatorIDRange kRanges[] = {{31495, 31495}, {31497, 31497}, {31500, 31502},
                                           {31510, 31510}, {31519, 31521}, {31527, 31528}};
  return creatorIDIn(record, kRanges);
}

void VKSetupTintColor(const VKDocumentDataRec *document, VKColorDataRec *record) {
  if (record == nullptr || record->baseColorID == 0) return;
  const VKColorData *base = VKFindColorByID(document, record->baseColorID);
  if (base == nullptr || !base->record.Name) return;
  char tintName[kVKCStringBufferSize];
  // The base's override value goes into the name as well: Black with override 2 at 25 gives
  // "[Black] 25%", while a base with override 0 gets no brackets.
  VKTintSwatchName(tintName, base->record.Name->cString(), base->record.ColorOverride,
                   record->tint);
  // The string object is replaced only when its text changes, so an up-to-date name keeps its
  // pointer.
  if (!record->tintName || !record->tintName->isEqualToCString(tintName)) {
    record->tintName = VKRef<VKString>::adopt(new VKString(tintName));
  }
  // Runs even when the name was already right, because the base's values may have changed since.
  copyColorValues(record, base->record);
}

VKColor *VKMakeGradientColor(const VKDocumentDataRec *document, const VKColorDataRec *record) {
  if (record == nullptr || record->swatchKind != kVKSwatchKindGradient || !record->gradientStops) {
    return nullptr;
  }
  const VKArray *gradientStops = record->gradientStops.get();
  auto stops = VKRef<VKArray>::adopt(new VKArray(gradientStops->count(), kStopArrayGrowStep));
  for (int64_t index = 0; index < gradientStops->count(); ++index) {
    const auto *stop = dynamic_cast<const VKGradientStop *>(gradientStops->objectAtIndex(index));
    // Entries that are not stops, and stops whose colour cannot be found, are left out. The result
    // can therefore have fewer stops than the swatch, or none.
    if (stop == nullptr) continue;
    const VKColorData *stopColor = VKFindColorByID(document, stop->record.colorID);
    if (stopColor == nullptr) continue;
    // A copy, because the tint, values and alpha are changed below and the document's swatch must
    // keep its own.
    VKColorDataRec value = stopColor->record;
    if (value.tint < 0.0) value.tint = 100.0;
    if (value.baseColorID != 0) {
      const VKColorData *base = VKFindColorByID(document, value.baseColorID);
      // A tint swatch may hold outdated values, so the base's are used. The swatch's own tint
      // stays and is applied to them: 255, 128, 0 at 50 is drawn as a half-strength orange.
      if (base != nullptr) copyColorValues(&value, base->record);
    }
    value.alpha = 100.0;
    auto color = VKRef<VKColor>::adopt(VKColor::createFromRecord(value, 0));
    auto data =
        VKRef<VKGradientData>::adopt(VKGradientData::create(color.get(), stop->record.Location));
    // The local references to the colour and the stop data end with this pass; from then on the
    // array keeps the stop alive.
    stops->addObject(data.get());
  }
  VKColor *gradient = VKColor::createGradient(stops.get(), 0, 1.0);
  // Gives the gradient the swatch's id, name and flags, which createGradient() does not receive.
  gradient->setFromColorRecord(*record);
  // The record copy carries no gradient type; without it a radial swatch
  // would draw as a linear one.
  gradient->setGradientType(record->Type);
  return gradient;
}
