#include "engine/fonts_colours/colours/VKDocumentSwatches.h"

#include <algorithm>

#include "engine/fonts_colours/colours/VKColorNames.h"
#include "engine/fonts_colours/colours/VKGradientData.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKSwatchParts.h"

namespace {

constexpr int64_t kStopArrayGrowStep = 64;

// Record flag bits 1 to 14 sit two bits higher in a colour's flag word.
constexpr uint32_t kRecordColorFlags = 0x7FFE;
constexpr int kRecordFlagShift = 2;

// Ids of the spot-colour libraries' swatch creators, as inclusive ranges.
struct CreatorIDRange {
  int32_t first;
  int32_t last;
};

template <size_t Count>
bool creatorIDIn(const VKColorDataRec *record, const CreatorIDRange (&ranges)[Count]) {
  if (record == nullptr) return false;
  return std::any_of(std::begin(ranges), std::end(ranges), [record](const CreatorIDRange &range) {
    return record->SwatchCreatorID >= range.first && record->SwatchCreatorID <= range.last;
  });
}

bool isNoInkID(int32_t inkID) {
  return inkID == 0 || inkID == kVKNoColorID || inkID == kVKUnsetColorID;
}

void copyColorValues(VKColorDataRec *destination, const VKColorDataRec &source) {
  destination->colorValueCount = source.colorValueCount;
  std::copy(std::begin(source.ColorValue), std::end(source.ColorValue), destination->ColorValue);
}

// The attributes of a special swatch, by the first flag that applies: no
// colour, paper, the other special swatches, black, registration.
void setSpecialSwatchAttributes(VKColorDataRec *record) {
  constexpr uint32_t kEditableAndRemovable =
      kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
  const uint32_t flags = record->flags;
  if (flags & kVKColorRecordNoColor) return;
  if (flags & kVKColorRecordPaper) {
    record->ColorOverride = 1;
    record->flags &= ~kVKColorRecordColorRemovable;
    record->swatchKind = kVKSwatchKindPaper;
    record->swatchSubKind = 3;
  } else if (flags & kVKSpecialSwatchFlags) {
    record->swatchKind = kVKSwatchKindSpecial;
  } else if (flags & kVKColorRecordBlack) {
    record->ColorOverride = 2;
    record->flags &= ~kEditableAndRemovable;
    record->swatchKind = kVKSwatchKindBlackOrRegistration;
    record->swatchSubKind = 7;
  } else if (flags & kVKColorRecordRegistration) {
    record->Model = kVKColorModelRegistration;
    record->ColorOverride = 3;
    record->flags &= ~kEditableAndRemovable;
    record->swatchKind = kVKSwatchKindBlackOrRegistration;
    record->swatchSubKind = 7;
  }
}

}  // namespace

VKColorData *VKFindColorByID(const VKDocumentDataRec *document, int32_t colorID) {
  if (document == nullptr || document->swatches == nullptr) return nullptr;
  if (colorID == document->noneSwatchID || colorID == kVKNoColorID || colorID == kVKUnsetColorID) {
    return nullptr;
  }
  return dynamic_cast<VKColorData *>(document->swatches->objectForKey(colorID));
}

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
  VKTintSwatchName(tintName, base->record.Name->cString(), base->record.ColorOverride,
                   record->tint);
  if (!record->tintName || !record->tintName->isEqualToCString(tintName)) {
    record->tintName = VKRef<VKString>::adopt(new VKString(tintName));
  }
  copyColorValues(record, base->record);
}

void VKResolveMixedInkColor(const VKDocumentDataRec *document, VKColorDataRec *record) {
  if (record == nullptr || record->Model != kVKColorModelMixedInk) return;
  if (document == nullptr || document->inks == nullptr) return;
  if ((record->flags & kVKColorRecordMixedInkResolved) || record->baseColorID != 0) return;
  const VKArray *entries = record->mixedInks.get();
  if (entries == nullptr || entries->count() < 2) return;

  // The sums start from zero, so an ink that cannot be found at the first
  // place leaves no trace of the record's earlier values.
  double sums[3] = {};
  for (int64_t index = 0; index < entries->count(); ++index) {
    const auto *entry = dynamic_cast<const VKMixedInkInfo *>(entries->objectAtIndex(index));
    if (entry == nullptr || isNoInkID(entry->record.inkID)) continue;
    const auto *ink =
        dynamic_cast<const VKInk *>(document->inks->objectForKey(entry->record.inkID));
    if (ink == nullptr) continue;
    const double inkTint = entry->record.tint;
    for (int channel = 0; channel < 3; ++channel) {
      const double component = ink->record.displayColor[channel];
      sums[channel] += inkTint == 1.0 ? component : component * inkTint;
    }
  }
  const auto entryCount = static_cast<double>(entries->count());
  for (int channel = 0; channel < 3; ++channel) {
    record->ColorValue[channel] = std::min(sums[channel] / entryCount * 255.0, 255.0);
  }
  record->Model = kVKColorModelMixedInk;
  record->Space = kVKColorSpaceRGB;
  record->colorValueCount = 3;
}

void VKColorRecordFromColor(VKColorDataRec *record, const VKColorSpec &color) {
  if (record == nullptr) return;
  record->colorID = color.colorID;
  record->auxID = -1;
  record->baseColorID = color.baseColorID;
  record->Model = color.model;
  record->Space = color.space;
  record->colorValueCount = color.componentCount;
  const VKColorRecordScale scale = VKColorRecordScaleOfSpace(color.space);
  for (int index = 0; index < scale.count; ++index) {
    record->ColorValue[index] = color.components[index] * scale.scale;
  }
  record->tint = color.tint * 100.0;
  record->alpha = color.alpha * 100.0;
  record->extraValue = color.extraValue;

  record->flags = (record->flags & ~kRecordColorFlags) |
                  ((color.flags >> kRecordFlagShift) & kRecordColorFlags);
  record->modeBits = (color.flags & kVKColorFlagModeBitsMask) >> kVKColorFlagModeBitsShift;

  record->SwatchCreatorID = kVKReaderSwatchCreatorID;
  record->AlternateSpace = kVKReaderSwatchAlternateSpace;
  record->flags |=
      kVKColorRecordVisible | kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
  record->auxID2 = -1;
  setSpecialSwatchAttributes(record);

  if (color.name) {
    char name[kVKCStringBufferSize];
    VKTintedColorName(name, color.name->cString(), record->baseColorID != 0, record->tint);
    record->Name = VKRef<VKString>::adopt(new VKString(name));
  }
}

VKColor *VKMakeGradientColor(const VKDocumentDataRec *document, const VKColorDataRec *record) {
  if (record == nullptr || record->swatchKind != kVKSwatchKindGradient || !record->gradientStops) {
    return nullptr;
  }
  const VKArray *gradientStops = record->gradientStops.get();
  auto stops = VKRef<VKArray>::adopt(new VKArray(gradientStops->count(), kStopArrayGrowStep));
  for (int64_t index = 0; index < gradientStops->count(); ++index) {
    const auto *stop = dynamic_cast<const VKGradientStop *>(gradientStops->objectAtIndex(index));
    if (stop == nullptr) continue;
    const VKColorData *stopColor = VKFindColorByID(document, stop->record.colorID);
    if (stopColor == nullptr) continue;
    VKColorDataRec value = stopColor->record;
    if (value.tint < 0.0) value.tint = 100.0;
    if (value.baseColorID != 0) {
      const VKColorData *base = VKFindColorByID(document, value.baseColorID);
      if (base != nullptr) copyColorValues(&value, base->record);
    }
    value.alpha = 100.0;
    auto color = VKRef<VKColor>::adopt(VKColor::createFromRecord(value, 0));
    auto data =
        VKRef<VKGradientData>::adopt(VKGradientData::create(color.get(), stop->record.Location));
    stops->addObject(data.get());
  }
  VKColor *gradient = VKColor::createGradient(stops.get(), 0, 1.0);
  gradient->setFromColorRecord(*record);
  return gradient;
}
