// Where a colour facade's swatch is used.

#include "bridge/facade/DSColorUsage.h"

#include "bridge/facade/DSColorObject.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKColorData.h"

namespace {

// Bits of the swatch record's flag word read here.
constexpr uint32_t kOnlyWhenUsed = 1u << 0;
constexpr uint32_t kVisible = 1u << 20;
// Usage bits.
constexpr int32_t kUsedInDocument = 1;
constexpr int32_t kUsedInFill = 2;
constexpr int32_t kUsedInFillOverprint = 3;
constexpr int32_t kUsedInStroke = 4;
constexpr int32_t kUsedInStrokeOverprint = 5;
constexpr int32_t kUsedInTextOverprint = 15;
constexpr int32_t kUsedInTextOverprintToo = 19;

// An empty name counts as no name.
bool named(const VKColorDataRec &record) { return record.Name && record.Name->length() > 0; }

}  // namespace

// Without a document there is nothing to judge against, so the answer is true before the record is
// looked at; with one, a missing record or released data gives false.
bool DSColorUsage::isAllowedColor() const {
  DSDocumentObject *document = color_.documentObject();
  if (document == nullptr) return true;
  const VKColorDataRec *record = color_.vkColorDataRec();
  const VKDocumentDataRec *data = document->vkDocumentDataRecPtr();
  if (record == nullptr || data == nullptr) return false;
  // Usage bit 1 decides here: a swatch with flag bit 0 that has just its fill bit set is still
  // refused.
  if ((record->flags & kOnlyWhenUsed) != 0 && !VKColorUsageHasBit(&record->usage, kUsedInDocument))
    return false;
  if ((record->flags & (1u << 1)) != 0 || record->colorID == data->noneSwatchID ||
      (record->flags & kVisible) == 0 || record->SwatchCreatorID == 0) {
    return false;
  }
  // A nameless tint passes through its base: a baseColorID of 21 is enough, while 0 means no base.
  return named(*record) || record->baseColorID != 0;
}

// The record is tested apart from isAllowedColor() because that answers true without a document,
// even when there is no record to read.
bool DSColorUsage::usageBit(int bit) const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  return record != nullptr && isAllowedColor() && VKColorUsageHasBit(&record->usage, bit);
}

// Fill, stroke and gradient marks are not consulted, so they do not make a swatch used by
// themselves.
bool DSColorUsage::isUsed() const {
  return usageBit(kUsedInDocument) || usageBit(kVKColorTextBit) || usageBit(kVKColorPictureBit);
}
bool DSColorUsage::isUsedInDocument() const { return usageBit(kUsedInDocument); }
bool DSColorUsage::isUsedInFill() const { return usageBit(kUsedInFill); }
bool DSColorUsage::isUsedInFillOverprint() const { return usageBit(kUsedInFillOverprint); }
bool DSColorUsage::isUsedInStroke() const { return usageBit(kUsedInStroke); }
bool DSColorUsage::isUsedInStrokeOverprint() const { return usageBit(kUsedInStrokeOverprint); }
bool DSColorUsage::isUsedInGradient() const { return usageBit(kVKColorGradientBit); }
bool DSColorUsage::isUsedInImage() const { return usageBit(kVKColorPictureBit); }
bool DSColorUsage::isUsedInText() const { return usageBit(kVKColorTextBit); }
// Either overprint bit counts only together with the text bit.
bool DSColorUsage::isUsedInTextOverprint() const {
  return usageBit(kVKColorTextBit) &&
         (usageBit(kUsedInTextOverprint) || usageBit(kUsedInTextOverprintToo));
}
bool DSColorUsage::isUsedInDropShadow() const { return usageBit(kVKColorEffectBit); }
// Blend modes are kept in a field of their own, not among the numbered bits, so usageBit() cannot
// answer this and its two guards are repeated.
bool DSColorUsage::isUsedInTransparencyBlend() const {
  const VKColorDataRec *record = color_.vkColorDataRec();
  return record != nullptr && isAllowedColor() &&
         (record->usage.blendModes & kVKBlendModeUsed) != 0;
}
