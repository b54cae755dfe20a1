/*
 * Fills swatch records, either from a colour value or, for a mixed ink, from the inks of the
 * document. The conversion scales the components to the record's ranges, moves the flags to their
 * record positions and then lets the special swatch flags adjust the result. The mixed ink
 * calculation is separate: it reads the record's ink entries, looks each ink up by id and
 * overwrites the record's colour with an RGB average.
 */
#include "engine/model/swatches/VKSwatchRecords.h"

#include <algorithm>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/swatches/VKColorNames.h"

namespace {

// Record flag bits 1 to 14 sit two bits higher in a colour's flag word.
constexpr uint32_t kRecordColorFlags = 0x7FFE;
constexpr int kRecordFlagShift = 2;

bool isNoInkID(int32_t inkID) {
  return inkID == 0 || inkID == kVKNoColorID || inkID == kVKUnsetColorID;
}

// The attributes of a special swatch, by the first flag that applies: no
// colour, paper, the other special swatches, black, registration.
void setSpecialSwatchAttributes(VKColorDataRec *record) {
  // Paper loses only the removable bit, while black and registration lose both. The other special
  // swatches and the no-colour swatch keep both bits.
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

// Gives the factor from a colour's components to record values, and how many there are. A CMYK
// component of 0.5 becomes 50, an RGB one 127.5, and Lab values pass unchanged. Any space other
// than CMYK and Lab is handled as three components up to 255.
VKColorRecordScale VKColorRecordScaleOfSpace(int32_t space) {
  if (space == kVKColorSpaceCMYK) return {100.0, 4};
  if (space == kVKColorSpaceLab) return {1.0, 3};
  return {255.0, 3};
}

void VKResolveMixedInkColor(const VKDocumentDataRec *document, VKColorDataRec *record) {
  if (record == nullptr || record->Model != kVKColorModelMixedInk) return;
  if (document == nullptr || document->inks == nullptr) return;
  // The resolved flag is only tested here, not set, so a later call works the colour out again
  // from the same inks.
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
  // The divisor counts skipped entries too. With two inks, one found with a channel of 1.0 at full
  // tint and one not found, the channel becomes 1.0 / 2 * 255 = 127.5.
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
  // The scale decides how many values are written, not componentCount; later elements of
  // ColorValue keep what they held.
  for (int index = 0; index < scale.count; ++index) {
    record->ColorValue[index] = color.components[index] * scale.scale;
  }
  record->tint = color.tint * 100.0;
  record->alpha = color.alpha * 100.0;
  record->extraValue = color.extraValue;

  // Replaces bits 1 to 14 and keeps the record's other bits. A colour flag of 0x10, for example,
  // arrives as 0x4.
  record->flags = (record->flags & ~kRecordColorFlags) |
                  ((color.flags >> kRecordFlagShift) & kRecordColorFlags);
  record->modeBits = (color.flags & kVKColorFlagModeBitsMask) >> kVKColorFlagModeBitsShift;

  record->SwatchCreatorID = kVKReaderSwatchCreatorID;
  record->AlternateSpace = kVKReaderSwatchAlternateSpace;
  record->flags |=
      kVKColorRecordVisible | kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
  record->auxID2 = -1;
  // Has to follow the flag steps above: it reads the converted bits and takes away editable or
  // removable bits that were just set.
  setSpecialSwatchAttributes(record);

  if (color.name) {
    char name[kVKCStringBufferSize];
    // Uses the tint already scaled to 0..100 and the base colour id already stored, so the name
    // comes after both. A colour without a name leaves the record's Name alone.
    VKTintedColorName(name, color.name->cString(), record->baseColorID != 0, record->tint);
    record->Name = VKRef<VKString>::adopt(new VKString(name));
  }
}
