#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFAttributeIndex.h"
#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"

namespace {

constexpr int64_t kParaAttributesGrowStep = 6;
constexpr int64_t kTabStopsGrowStep = 4;
constexpr int64_t kCharRunsGrowStep = 32;
constexpr int64_t kParaRunsGrowStep = 12;

constexpr double kSmallestFontSize = 0.1;
constexpr double kLargestFontSize = 1296;
// The scaled tracking a style can carry.
// A tracking this near the character spacing may be replaced by it.
constexpr double kNearTracking = 0.025;
// Without a current block a record takes the run's own size as the line's
// largest, with this companion value and font word.
constexpr double kDefaultLargestCompanion = 0.75;
constexpr int32_t kDefaultLargestFontWord = 32;
constexpr double kAutoLeadingFactor = 1.2;
// A leading is automatic only within the rounding of a tenth of a point of
// 1.2 x the size: a quarter of a point off would move each line of the
// paragraph by the difference from the one before, so that a long table or
// page of text drifts off the lines it was drawn on.
constexpr double kAutoLeadingTolerance = 0.05;
// Language numbers that mark right-to-left scripts in the attribute flags.
constexpr int32_t kArabicLanguageNumber = 115;
constexpr int32_t kHebrewLanguageNumber = 114;

template <typename Record>
Record *records(VKData *list) {
  return list != nullptr ? reinterpret_cast<Record *>(list->bytes()) : nullptr;
}

int32_t recordCount(const VKData *list) {
  return list != nullptr ? static_cast<int32_t>(list->count()) : 0;
}

// Appends one zero-filled element, making the list on first use; null when
// memory runs out (the context's status then says so). A full list grows by
// the step or by half its count, whichever is more: a block of thousands of
// runs grown by the step alone would be moved again every few dozen runs.
template <typename Record>
Record *appendRecord(VKPDFContext *context, VKData **list, int64_t growStep) {
  if (*list == nullptr) {
    *list = new VKData(sizeof(Record), 0, growStep, growStep, true);
  }
  VKData *records = *list;
  if (records->count() == records->capacity())
    records->reserve(records->count() + std::max(growStep, records->count() / 2));
  auto *record = static_cast<Record *>(records->appendElements(1, true));
  if (record == nullptr) context->errorCode = kVKStatusMemoryFull;
  return record;
}

// The context's copy of the tag of count units (cut to what a short name
// holds).
const VKUniStr32 *languageTagOf(VKPDFContext *context, const char16_t *units, uint32_t count) {
  VKUniStr32 tag{};
  const uint32_t kept = std::min<uint32_t>(count, sizeof(tag.units) / sizeof(char16_t) - 1);
  memcpy(tag.units, units, kept * sizeof(char16_t));
  tag.count = kept;
  return context->reconstruction->languageTags.intern(tag);
}

double clampFontSize(double size) {
  if (!(size >= kSmallestFontSize)) return kSmallestFontSize;  // also NaN
  return std::min(size, kLargestFontSize);
}

// The tracking a record stores: the chosen tracking, held to the range a
// style can carry. The limits apply to the scaled value, as the range test
// has them: compared with the tracking in ems they would never cut, and a
// tracking of 12 ems (2400 scaled) would reach a style that cannot hold it.
double recordTracking(VKPDFContext *context, const VKPDFTextRecord &text) {
  const int32_t explicitFlag = (text.state.textFlags & kVKPDFRunExplicitTracking) != 0 ? 1 : 0;
  const double tracking =
      VKPDFChooseTracking(context, explicitFlag, text.tracking, text.state.characterSpacing);
  if (std::isnan(tracking)) return 0;
  double scaled = 0;
  if (VKPDFTrackingInRange(context, tracking, &scaled)) return tracking;
  const double scale = context->reconstruction->trackingScale;
  if (scaled >= kVKPDFHighestScaledTracking) return kVKPDFHighestScaledTracking / scale;
  return kVKPDFLowestScaledTracking / scale;
}

uint16_t attributeFlags(uint32_t textFlags, int32_t languageNumber) {
  uint16_t flags = 0;
  if ((textFlags & kVKPDFRunFlag24) != 0) flags |= kVKPDFAttrFlag24;
  if ((textFlags & kVKPDFRunFlag25) != 0) flags |= kVKPDFAttrFlag25;
  if ((textFlags & kVKPDFRunExplicitTracking) != 0) flags |= kVKPDFAttrExplicitTracking;
  if ((textFlags & kVKPDFRunSubscript) != 0) flags |= kVKPDFAttrSubscript;
  if ((textFlags & kVKPDFRunSuperscript) != 0) flags |= kVKPDFAttrSuperscript;
  const uint32_t listKind = (textFlags & kVKPDFRunListKindMask) >> kVKPDFRunListKindShift;
  flags |= static_cast<uint16_t>(listKind << kVKPDFAttrListKindShift);
  if ((textFlags & kVKPDFRunFlag1) != 0) flags |= kVKPDFAttrRunFlag1;
  if (languageNumber == kArabicLanguageNumber) flags |= kVKPDFAttrArabic;
  if (languageNumber == kHebrewLanguageNumber) flags |= kVKPDFAttrHebrew;
  return flags;
}

void buildCharAttributes(VKPDFContext *context, const VKPDFTextRecord &text,
                         VKPDFCharAttributes *record) {
  *record = VKPDFCharAttributes{};
  if (text.languageName.count > 0) {
    record->languageTag = languageTagOf(context, text.languageName.units, text.languageName.count);
    record->languageNumber = text.languageCode;
  } else if (context->languageText.count > 0) {
    record->languageTag =
        languageTagOf(context, context->languageText.units, context->languageText.count);
    record->languageNumber = context->languageNumber;
  } else {
    record->languageNumber = text.languageCode;
  }
  record->font = context->reconstruction->runFonts.intern(text.font);
  record->fontSize = clampFontSize(text.state.fontSize);
  record->textLeading = text.state.leading;
  const VKPDFTextBlock *block = context->reconstruction->currentTextBlock;
  if (block != nullptr) {
    const VKPDFLineParagraph &line = block->line.paragraph;
    record->lineLargestSize = line.largestSize;
    record->lineLargestCompanion = line.largestCompanion;
    record->lineLargestFont = line.largestFont;
    record->lineLargestFontWord = line.largestFontWord;
  } else {
    record->lineLargestSize = text.state.fontSize;
    record->lineLargestCompanion = kDefaultLargestCompanion;
    record->lineLargestFont = record->font;
    record->lineLargestFontWord = kDefaultLargestFontWord;
  }
  record->spaceWidth = text.spaceWidth;
  record->wordSpacingPerSize = text.state.wordSpacing;
  record->characterSpacingPerSize = text.state.characterSpacing;
  record->tracking = recordTracking(context, text);
  record->baselineShift = text.baselineShift;
  record->horizontalScale =
      text.estimatedHorizontalScale != 0 ? text.estimatedHorizontalScale : text.horizontalScale;
  record->verticalScale = text.verticalScale;
  // The run owns its gradient and shading; a record lives for the whole
  // document and keeps only the colours.
  record->paint = text.textPaint;
  record->paint.gradientList = nullptr;
  record->renderMode = static_cast<uint8_t>((text.state.textFlags & kVKPDFRenderingModeMask) >>
                                            kVKPDFRenderingModeShift);
  record->copiedByte = text.textBlendMode;
  record->attributeFlags = attributeFlags(text.state.textFlags, record->languageNumber);
}

// Appends a copy of the record to the context's list and numbers it; 0 when
// memory runs out.
int32_t appendCharAttributes(VKPDFContext *context, const VKPDFCharAttributes &record) {
  const int32_t number = VKPDFAppendCharAttributes(context, record);
  if (number == 0) context->errorCode = kVKStatusMemoryFull;
  return number;
}

// The tracking a run registered with the record keeps of its own: none
// when the record numbered number holds the record's very tracking.
struct OwnTracking {
  int32_t has = 0;
  double tracking = 0;
};
OwnTracking ownTrackingOf(const VKPDFContext *context, int32_t number,
                          const VKPDFCharAttributes &record) {
  const VKPDFCharAttributeStore *list = context->reconstruction->charAttributes;
  if (list == nullptr || number <= 0 || number > list->count()) return {};
  if (list->values(number - 1).tracking == record.tracking) return {};
  return {1, record.tracking};
}

bool appendCharRun(VKPDFContext *context, VKPDFTextBlock *block, int32_t number, int32_t count,
                   OwnTracking own = {}) {
  auto *run = appendRecord<VKPDFCharStyleRun>(context, &block->charRuns, kCharRunsGrowStep);
  if (run == nullptr) return false;
  *run = VKPDFCharStyleRun{number, number - 1, count, 0, own.has, own.tracking};
  return true;
}

// Lengthens the block's last run when it already covers the record with the
// same tracking; else appends a run. The number, or 0 when memory runs out.
int32_t addCharacters(VKPDFContext *context, VKPDFTextBlock *block, int32_t number, int32_t count,
                      OwnTracking own = {}) {
  const int32_t runCount = recordCount(block->charRuns);
  VKPDFCharStyleRun *last =
      runCount > 0 ? &records<VKPDFCharStyleRun>(block->charRuns)[runCount - 1] : nullptr;
  if (last != nullptr && last->attributeNumber == number &&
      VKPDFSameRunTracking(*last, own.has, own.tracking)) {
    last->length += count;
    return number;
  }
  return appendCharRun(context, block, number, count, own) ? number : 0;
}

int32_t findOrAppendCharAttributes(VKPDFContext *context, const VKPDFCharAttributes &record,
                                   int32_t count) {
  const VKPDFCharAttributeStore *list = context->reconstruction->charAttributes;
  VKPDFTextBlock *block = context->reconstruction->currentTextBlock;
  const int32_t listCount = list != nullptr ? list->count() : 0;
  const int32_t runCount = block != nullptr ? recordCount(block->charRuns) : 0;
  if (count <= 0 || listCount == 0 || runCount == 0) {
    const int32_t number = appendCharAttributes(context, record);
    if (number == 0 || count <= 0 || block == nullptr) return number;
    return appendCharRun(context, block, number, count) ? number : 0;
  }
  const VKPDFCharAttributes &lastRecord = list->values(listCount - 1);
  const int32_t lastNumber = listCount;
  if (VKPDFCharAttributesMatchA(context, &lastRecord, &record) &&
      VKPDFCharAttributesMatchB(context, &lastRecord, &record)) {
    if (!VKPDFCharAttributesMatchC(context, &lastRecord, &record)) {
      const int32_t number = appendCharAttributes(context, record);
      return number != 0 && appendCharRun(context, block, number, count) ? number : 0;
    }
    const OwnTracking own = ownTrackingOf(context, lastNumber, record);
    const VKPDFCharStyleRun &lastRun = records<VKPDFCharStyleRun>(block->charRuns)[runCount - 1];
    if (lastRun.attributeIndex != listCount - 1) {
      return appendCharRun(context, block, lastNumber, count, own) ? lastNumber : 0;
    }
    return addCharacters(context, block, lastNumber, count, own);
  }
  const int32_t equal = VKPDFFindEqualCharAttributes(context, &record);
  if (equal >= 0)
    return addCharacters(context, block, equal + 1, count,
                         ownTrackingOf(context, equal + 1, record));
  const int32_t number = appendCharAttributes(context, record);
  return number != 0 && appendCharRun(context, block, number, count) ? number : 0;
}

// A copy of a list the record owns from then on; true when there was
// nothing to copy or the copy was made.
bool copyOwnedList(VKPDFContext *context, VKData **slot, int64_t growStep) {
  const VKData *source = *slot;
  *slot = nullptr;
  if (source == nullptr) return true;
  auto *copy = new VKData(source->elementSize(), source->count(), growStep, growStep, true);
  if (copy->bytes() == nullptr) {
    copy->release();
    context->errorCode = kVKStatusMemoryFull;
    return false;
  }
  if (source->length() > 0) memcpy(copy->bytes(), source->bytes(), source->length());
  *slot = copy;
  return true;
}

void releaseParaAttributes(VKPDFParaAttributes *record) {
  VKReleaseAndNull(&record->paragraph.tabStops);
  VKReleaseAndNull(&record->paragraph.listLabel);
}

int32_t appendParaAttributes(VKPDFContext *context, const VKPDFParaAttributes &candidate) {
  VKPDFParaAttributes copy = candidate;
  if (!copyOwnedList(context, &copy.paragraph.tabStops, kTabStopsGrowStep) ||
      !copyOwnedList(context, &copy.paragraph.listLabel, 1)) {
    releaseParaAttributes(&copy);
    return 0;
  }
  // The label's runs belong to the page; the record outlives it.
  if (copy.paragraph.listLabel != nullptr && copy.paragraph.listLabel->count() > 0) {
    auto *label = reinterpret_cast<VKPDFListLabel *>(copy.paragraph.listLabel->bytes());
    label->firstRun = nullptr;
    label->lastRun = nullptr;
  }
  VKData **list = &context->reconstruction->paraAttributes;
  auto *added = appendRecord<VKPDFParaAttributes>(context, list, kParaAttributesGrowStep);
  if (added == nullptr) {
    releaseParaAttributes(&copy);
    return 0;
  }
  *added = copy;
  added->number = recordCount(*list);
  return added->number;
}

}  // namespace

int32_t VKPDFRegisterCharAttributes(VKPDFContext *context, const VKPDFTextRecord *text,
                                    int32_t count) {
  if (context == nullptr || text == nullptr) return 0;
  VKPDFCharAttributes record;
  buildCharAttributes(context, *text, &record);
  return findOrAppendCharAttributes(context, record, count);
}

void VKPDFBuildCharAttributes(VKPDFContext *context, const VKPDFTextRecord *text,
                              VKPDFCharAttributes *record) {
  if (record == nullptr) return;
  if (context == nullptr || text == nullptr) {
    *record = VKPDFCharAttributes{};
    return;
  }
  buildCharAttributes(context, *text, record);
}

int32_t VKPDFRegisterRetrackedCharAttributes(VKPDFContext *context, const VKPDFTextRecord *text,
                                             VKPDFCharAttributes *record, int32_t count) {
  if (context == nullptr || text == nullptr || record == nullptr) return 0;
  record->tracking = recordTracking(context, *text);
  record->attributeFlags = attributeFlags(text->state.textFlags, record->languageNumber);
  return findOrAppendCharAttributes(context, *record, count);
}

bool VKPDFIsAutomaticLeading(double leading, double largestSize) {
  return VKDifferenceWithin(leading, kAutoLeadingFactor * largestSize, kAutoLeadingTolerance);
}

int32_t VKPDFRegisterParaAttributes(VKPDFContext *context, VKPDFLineParagraph *paragraph,
                                    int32_t count) {
  if (context == nullptr || paragraph == nullptr) return 0;
  if (paragraph->textLeading < 0) paragraph->textLeading = 0;
  VKPDFParaAttributes candidate{};
  candidate.paragraph = *paragraph;
  VKPDFLineParagraph &copied = candidate.paragraph;
  // A paragraph leading this near 1.2 x the largest size is stored as 0.
  if (VKPDFIsAutomaticLeading(copied.textLeading, copied.largestSize)) copied.textLeading = 0;

  const int32_t equal = VKPDFFindEqualParaAttributes(context, &candidate);
  int32_t number =
      equal >= 0
          ? records<VKPDFParaAttributes>(context->reconstruction->paraAttributes)[equal].number
          : 0;
  if (number == 0) number = appendParaAttributes(context, candidate);
  VKPDFTextBlock *block = context->reconstruction->currentTextBlock;
  if (number == 0 || count <= 0 || block == nullptr) return number;
  auto *run = appendRecord<VKPDFParaStyleRun>(context, &block->paraRuns, kParaRunsGrowStep);
  if (run == nullptr) return 0;
  *run = VKPDFParaStyleRun{number, number - 1, count, paragraph->carriedWord};
  run->measured = true;
  run->firstLineIndent = copied.firstLineIndent;
  run->leftIndent = copied.leftIndent;
  run->rightIndent = copied.rightIndent;
  run->spaceAbove = copied.spaceAbove;
  run->spaceAfter = copied.spaceAfter;
  run->textLeading = copied.textLeading;
  return number;
}

double VKPDFChooseTracking(VKPDFContext *context, int32_t explicitFlag, double tracking,
                           double characterSpacingPerSize) {
  if (context == nullptr || tracking == 0) return tracking;
  VKPDFReconstructionState &state = *context->reconstruction;
  if (state.replaceNearTracking != 0 &&
      VKDifferenceWithin(tracking, characterSpacingPerSize, kNearTracking)) {
    ++state.trackingReplacements;
    return characterSpacingPerSize;
  }
  if (explicitFlag != 0 && state.trackingFromCharacterSpacing != 0) return characterSpacingPerSize;
  return tracking;
}

bool VKPDFTrackingInRange(VKPDFContext *context, double tracking, double *scaled) {
  const double scale = context != nullptr ? context->reconstruction->trackingScale : 0;
  const double product = tracking * scale;
  if (scaled != nullptr) *scaled = std::min(product, kVKPDFHighestScaledTracking);
  return product >= kVKPDFLowestScaledTracking && product <= kVKPDFHighestScaledTracking;
}

void VKPDFRegisterLabelAttributes(VKPDFContext *context, const VKPDFPageObject *labelRun,
                                  VKPDFListLabel *label) {
  if (context == nullptr || labelRun == nullptr || label == nullptr) return;
  label->attributeNumber = VKPDFRegisterCharAttributes(context, &labelRun->text, 0);
}

int32_t VKPDFAppendCharAttributes(VKPDFContext *context, const VKPDFCharAttributes &record) {
  if (context == nullptr) return 0;
  VKPDFCharAttributeStore *&list = context->reconstruction->charAttributes;
  if (list == nullptr) list = new (std::nothrow) VKPDFCharAttributeStore();
  return list != nullptr ? list->append(record) : 0;
}

bool VKPDFCharAttributesAt(VKPDFContext *context, int32_t index, VKPDFCharAttributes *record) {
  const VKPDFCharAttributeStore *list =
      context != nullptr ? context->reconstruction->charAttributes : nullptr;
  if (list == nullptr || record == nullptr || index < 0 || index >= list->count()) return false;
  *record = list->at(index);
  return true;
}

const VKPDFCharAttributes *VKPDFCharAttributesValues(VKPDFContext *context, int32_t index) {
  const VKPDFCharAttributeStore *list =
      context != nullptr ? context->reconstruction->charAttributes : nullptr;
  if (list == nullptr || index < 0 || index >= list->count()) return nullptr;
  return &list->values(index);
}

int32_t VKPDFCharAttributesCount(VKPDFContext *context) {
  const VKPDFCharAttributeStore *list =
      context != nullptr ? context->reconstruction->charAttributes : nullptr;
  return list != nullptr ? list->count() : 0;
}

VKPDFParaAttributes *VKPDFParaAttributesList(VKPDFContext *context) {
  return context != nullptr ? records<VKPDFParaAttributes>(context->reconstruction->paraAttributes)
                            : nullptr;
}

int32_t VKPDFParaAttributesCount(VKPDFContext *context) {
  return context != nullptr ? recordCount(context->reconstruction->paraAttributes) : 0;
}

void VKPDFReleaseTextAttributes(VKPDFContext *context) {
  if (context == nullptr) return;
  VKPDFReconstructionState &state = *context->reconstruction;
  VKPDFParaAttributes *paragraphs = records<VKPDFParaAttributes>(state.paraAttributes);
  for (int32_t index = 0; index < recordCount(state.paraAttributes); ++index) {
    releaseParaAttributes(&paragraphs[index]);
  }
  delete state.charAttributes;
  state.charAttributes = nullptr;
  VKReleaseAndNull(&state.paraAttributes);
  VKPDFReleaseAttributeIndexes(context);
  state.runFonts.clear();
  state.languageTags.clear();
}
