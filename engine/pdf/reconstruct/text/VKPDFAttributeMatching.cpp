// The equality tests of character and paragraph attribute records. Each
// test runs only when its bit of the context's style criteria is set.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFAttributeIndex.h"
#include "engine/pdf/reconstruct/text/VKPDFRunFontTable.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

// Style criteria bits of character records.
constexpr uint32_t kCriteriaFontName = 0x1;
constexpr uint32_t kCriteriaSecondFontName = 0x2;
constexpr uint32_t kCriteriaFontSize = 0x4;
constexpr uint32_t kCriteriaFillColor = 0x8;
constexpr uint32_t kCriteriaStrokeColor = 0x10;
constexpr uint32_t kCriteriaListKind = 0x20;
// Read in two places, the third character test and the tracking cell. When it is clear, records of
// unlike tracking can match and the look-up gets no cell to narrow by.
constexpr uint32_t kCriteriaTracking = 0x40;
constexpr uint32_t kCriteriaFillTint = 0x80;
constexpr uint32_t kCriteriaStrokeTint = 0x100;
constexpr uint32_t kCriteriaBaselineShift = 0x200;
constexpr uint32_t kCriteriaRunFlags = 0x400;
constexpr uint32_t kCriteriaScriptPosition = 0x800;
constexpr uint32_t kCriteriaRenderMode = 0x1000;
// Shared: the language of character records, the leading word of
// paragraph records.
constexpr uint32_t kCriteriaLanguageOrWord = 0x2000;
// Of paragraph records.
constexpr uint32_t kCriteriaLeading = 0x4000;
constexpr uint32_t kCriteriaAlignment = 0x8000;
constexpr uint32_t kCriteriaTabStops = 0x10000;
constexpr uint32_t kCriteriaLeftIndent = 0x20000;
constexpr uint32_t kCriteriaFirstLineIndent = 0x40000;
constexpr uint32_t kCriteriaRightIndent = 0x80000;
constexpr uint32_t kCriteriaDropCap = 0x100000;
constexpr uint32_t kCriteriaListLabel = 0x200000;
// The bits of both kinds of record share one mask and together fill 0x7FFFFF, so a new criterion
// needs a higher bit. A mask of 0x7FFFEF, for example, is everything but the stroke colour, 0x10.
constexpr uint32_t kCriteriaSpaceAbove = 0x400000;

constexpr double kTintTolerance = 0.25;
constexpr double kBaselineShiftTolerance = 0.25;
// Also sets the width of the tracking cells, 0.05. Test and cell must read the same constant, or
// records within tolerance could lie more than one cell apart and be missed.
constexpr double kTrackingTolerance = 0.025;
// Runs drawn narrower or wider than this (1.0 = as designed) differ in scale.
constexpr double kScaleTolerance = 0.01;
constexpr double kLeadingTolerance = 0.25;
// Serves the left, first-line and right indents alike, and sets the width of the left-indent
// cells, 4.
constexpr double kIndentTolerance = 2;
constexpr double kSpaceAboveTolerance = 1;
constexpr double kTabPositionTolerance = 2;
constexpr double kDropCapWidthTolerance = 2;
constexpr double kLabelPositionTolerance = 2;
constexpr double kLabelSizeTolerance = 0.25;
// Leading that a record with a leading of 0 stands for, per unit of size.
constexpr double kAutoLeadingFactor = 1.2;

// Read afresh by each test and key, so changed criteria take effect with the next call. The
// context and its reconstruction state must exist: the match functions check the context first,
// the key functions leave that to their caller.
uint32_t criteria(const VKPDFContext *context) { return context->reconstruction->styleCriteria; }

const VKPDFRunFont &fontOf(const VKPDFCharAttributes &record) {
  return VKPDFRunFontOrEmpty(record.font);
}

// Fonts of one name draw alike when both stand in for an installed face; a
// font drawn with a program of its own (embedded, or glyph procedures) draws
// alike only with itself: another of its name may be another subset, or have
// no program at all.
bool drawnAlike(const VKPDFRunFont &a, const VKPDFRunFont &b) {
  const bool substituteA = (a.flags & kVKPDFRunFontSubstitute) != 0;
  const bool substituteB = (b.flags & kVKPDFRunFontSubstitute) != 0;
  if (substituteA != substituteB) return false;
  return substituteA || a.fontID == b.fontID;
}

// Records pointing at the same interned font hold the same names.
bool sameFontName(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b) {
  return a.font == b.font || (VKUniStr64Equal(fontOf(a).fontName, fontOf(b).fontName) &&
                              drawnAlike(fontOf(a), fontOf(b)));
}

// Unlike the first name, the second is compared without asking how the fonts are drawn, so under
// this criterion alone two fonts with different programs can match.
bool sameSecondName(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b) {
  return a.font == b.font || VKUniStr64Equal(fontOf(a).secondName, fontOf(b).secondName);
}

bool sameText(const VKUniStr1024 &a, const VKUniStr1024 &b) { return VKUniStrCompare(&a, &b) == 0; }

// Only the first element of the list counts. A missing list and an empty one both give null;
// otherwise the result points into the list's bytes and is not a copy.
const VKPDFListLabel *labelOf(const VKPDFLineParagraph &paragraph) {
  const VKData *list = paragraph.listLabel;
  if (list == nullptr || list->count() < 1) return nullptr;
  return reinterpret_cast<const VKPDFListLabel *>(list->bytes());
}

// Labels are told apart by where they stand and, for numbered ones, by
// their whole enumeration.
bool labelsEqual(const VKPDFLineParagraph &a, const VKPDFLineParagraph &b) {
  // The order of the arguments matters: a record b without a label list accepts any a, while a b
  // with one needs an a with one. The listed record is passed as a and the probe as b.
  if (b.listLabel == nullptr) return true;
  if (a.listLabel == nullptr) return false;
  const VKPDFListLabel *first = labelOf(a);
  const VKPDFListLabel *second = labelOf(b);
  // Reached only when both lists are there. An empty one has no label to compare and fails, even
  // against another empty one.
  if (first == nullptr || second == nullptr) return false;
  if (first->objectId != second->objectId || first->active != second->active) return false;
  if (!VKDifferenceWithin(first->textX, second->textX, kLabelPositionTolerance) ||
      !VKDifferenceWithin(first->labelX, second->labelX, kLabelPositionTolerance) ||
      !VKDifferenceWithin(first->offset, second->offset, kLabelPositionTolerance) ||
      !VKDifferenceWithin(first->fixedIndent, second->fixedIndent, kLabelPositionTolerance) ||
      !VKDifferenceWithin(first->fixedScale, second->fixedScale, kLabelPositionTolerance) ||
      !VKDifferenceWithin(first->size, second->size, kLabelSizeTolerance) ||
      first->numbered != second->numbered)
    return false;
  if (!sameText(first->text, second->text)) return false;
  // Unnumbered labels are settled by position, size and text. Their style, prefix, suffix, parsed
  // and number fields are not read, so differences there do not keep them apart.
  if (first->numbered == 0) return true;
  return first->style == second->style && sameText(first->prefix, second->prefix) &&
         sameText(first->suffix, second->suffix) && first->parsed == second->parsed &&
         first->number == second->number;
}

// Everything but the width is compared exactly, which is why the paragraph key can hash those five
// fields. Widths of 30 and 31 match, so a key that took in the width would put equal records in
// different buckets.
bool dropCapsEqual(const VKPDFDropCap &a, const VKPDFDropCap &b) {
  return a.active == b.active && a.lineIndex == b.lineIndex &&
         a.characterCount == b.characterCount && a.lineCount == b.lineCount &&
         VKDifferenceWithin(a.width, b.width, kDropCapWidthTolerance) && a.fontSize == b.fontSize;
}

// A leading of 0 stands for 1.2 x the largest size; two leadings match when
// any pairing of their raw and effective values is near.
bool leadingsEqual(const VKPDFLineParagraph &a, const VKPDFLineParagraph &b) {
  const double rawA = a.textLeading;
  const double rawB = b.textLeading;
  const double effectiveA = rawA == 0 ? kAutoLeadingFactor * a.largestSize : rawA;
  const double effectiveB = rawB == 0 ? kAutoLeadingFactor * b.largestSize : rawB;
  // With a largest size of 10, a leading of 0 has the values 0 and 12. It matches 12.2, which is
  // 0.2 from 12, but not 13. Two leadings of 0 match whatever their sizes, because the raw values
  // are paired too. No single hash can follow such a rule, so the exact key leaves leading out.
  for (double first : {rawA, effectiveA}) {
    for (double second : {rawB, effectiveB}) {
      if (VKDifferenceWithin(first, second, kLeadingTolerance)) return true;
    }
  }
  return false;
}

// Values that compare equal with == give the same bits: both zeros one,
// every NaN (equal to nothing) one.
uint64_t keyOfReal(double value) {
  // 0.0 and -0.0 differ in their sign bit yet pass the font size test against each other, so they
  // need one key.
  if (value == 0) return 0;
  if (std::isnan(value)) return 1;
  uint64_t bits = 0;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The cell of a value compared within tolerance: cells twice the tolerance
// wide, so that values within it lie in the same or a neighbouring cell.
// Cells are bounded so that their neighbours stay representable.
int64_t cellOf(double value, double tolerance) {
  constexpr double kLastCell = 4503599627370496.0;  // 2^52
  // With a tolerance of 0.025 the cells are 0.05 wide: 0.049 falls in cell 0, 0.05 in cell 1 and
  // -0.025 in cell -1.
  const double cell = std::floor(value / (2 * tolerance));
  // Must come before the conversion, since turning a NaN into an integer is undefined. Any fixed
  // cell will do, as the tests still decide.
  if (std::isnan(cell)) return 0;
  // Infinity, or 1e300, lands in the last cell instead of overflowing the conversion. Values
  // beyond the bound share that cell and are told apart by the tests alone.
  return static_cast<int64_t>(std::clamp(cell, -kLastCell, kLastCell));
}

}  // namespace

// Two records that can pass the first two tests must get the same key. A field may therefore enter
// only under the bit that makes a test compare it, and only in the form the test compares. Tints
// and baseline shift have a tolerance and stay out. Leaving a field out merely fills the buckets
// more; adding one too many loses matches.
uint64_t VKPDFCharAttributesExactKey(const VKPDFContext *context,
                                     const VKPDFCharAttributes &record) {
  const uint32_t mask = criteria(context);
  // Starting from the mask keeps keys made under different criteria apart: fill colour 3 under 0x8
  // and stroke colour 3 under 0x10 would otherwise hash the same steps.
  uint64_t key = VKHashStep(0, mask);
  if ((mask & kCriteriaLanguageOrWord) != 0)
    key = VKHashStep(key, static_cast<uint32_t>(record.languageNumber));
  if ((mask & (kCriteriaFontName | kCriteriaSecondFontName)) != 0) {
    const VKPDFRunFontTable::NameKeys names =
        context->reconstruction->runFonts.nameKeys(record.font);
    if ((mask & kCriteriaFontName) != 0) {
      key = VKHashStep(key, names.fontName);
      // Fonts of one name match only when drawn alike: both stand-ins, or
      // the same program.
      const VKPDFRunFont &font = fontOf(record);
      key = VKHashStep(key, (font.flags & kVKPDFRunFontSubstitute) != 0 ? ~0ull : font.fontID);
    }
    if ((mask & kCriteriaSecondFontName) != 0) key = VKHashStep(key, names.secondName);
  }
  if ((mask & kCriteriaFontSize) != 0) key = VKHashStep(key, keyOfReal(record.fontSize));
  if ((mask & kCriteriaFillColor) != 0)
    key = VKHashStep(key, static_cast<uint64_t>(record.paint.fillColorId));
  if ((mask & kCriteriaStrokeColor) != 0)
    key = VKHashStep(key, static_cast<uint64_t>(record.paint.strokeColorId));
  if ((mask & kCriteriaListKind) != 0)
    key = VKHashStep(key, record.attributeFlags & kVKPDFAttrListKindMask);
  if ((mask & kCriteriaRenderMode) != 0) key = VKHashStep(key, record.renderMode);
  // Only the two compared bits are hashed. Hashing the whole field would part records that differ
  // in, say, superscript while the criteria ignore it.
  if ((mask & kCriteriaRunFlags) != 0) {
    key = VKHashStep(key, record.attributeFlags & (kVKPDFAttrFlag24 | kVKPDFAttrFlag25));
  }
  if ((mask & kCriteriaScriptPosition) != 0) {
    key = VKHashStep(key, record.attributeFlags & (kVKPDFAttrSubscript | kVKPDFAttrSuperscript));
  }
  return VKHashFinish(key);
}

namespace {

// Hashes the bits as they are, so 0.0 and -0.0 give different keys, unlike keyOfReal. It goes with
// sameBits, which tells the two apart as well.
uint64_t stepBits(uint64_t key, double value) {
  uint64_t bits = 0;
  memcpy(&bits, &value, sizeof bits);
  return VKHashStep(key, bits);
}

// Compared as bytes, a NaN equals a NaN of the same bits, so a repeated record holding one is
// still recognised as a repeat. With == it never would be.
bool sameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

uint64_t VKPDFCharAttributesValueKey(const VKPDFContext *context,
                                     const VKPDFCharAttributes &record) {
  uint64_t key = VKHashStep(0, static_cast<uint32_t>(record.languageNumber));
  // The run-font table keeps the keys of its fonts' names.
  const VKPDFRunFontTable::NameKeys names = context->reconstruction->runFonts.nameKeys(record.font);
  key = VKHashStep(key, names.fontName);
  key = VKHashStep(key, names.secondName);
  key = VKHashStep(key, static_cast<uint64_t>(record.paint.fillColorId));
  key = VKHashStep(key, static_cast<uint64_t>(record.paint.strokeColorId));
  key = VKHashStep(key, record.renderMode);
  key = VKHashStep(key, record.attributeFlags);
  // Each value hashed here must also be compared in VKPDFCharAttributesSameValues. Otherwise two
  // records it calls the same could get different keys and the repeat would go unnoticed.
  for (double value :
       {record.fontSize, record.paint.fillTint, record.paint.strokeTint, record.baselineShift,
        record.tracking, record.horizontalScale, record.verticalScale}) {
    key = stepBits(key, value);
  }
  return VKHashFinish(key);
}

// Near is not enough to drop a record as a repeat. Trackings of 0 and 0.02 match each other, but a
// probe of 0.04 matches only the second, so both must be kept. The styleId is not compared:
// records that differ only in style count as the same values.
bool VKPDFCharAttributesSameValues(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b) {
  return a.languageNumber == b.languageNumber && sameFontName(a, b) && sameSecondName(a, b) &&
         a.paint.fillColorId == b.paint.fillColorId &&
         a.paint.strokeColorId == b.paint.strokeColorId && a.renderMode == b.renderMode &&
         a.attributeFlags == b.attributeFlags && sameBits(a.fontSize, b.fontSize) &&
         sameBits(a.paint.fillTint, b.paint.fillTint) &&
         sameBits(a.paint.strokeTint, b.paint.strokeTint) &&
         sameBits(a.baselineShift, b.baselineShift) && sameBits(a.tracking, b.tracking) &&
         sameBits(a.horizontalScale, b.horizontalScale) &&
         sameBits(a.verticalScale, b.verticalScale);
}

// The fonts are the run-font table's single copies, so their addresses
// stand for their names and programs.
uint64_t VKPDFCharAttributesStyleValueKey(const VKPDFCharAttributes &record) {
  // Hashing the address needs neither the context nor a name look-up, but the key then holds only
  // while that font copy stays where it is, and cannot be stored for later.
  uint64_t key = VKHashStep(0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record.font)));
  key = VKHashStep(key, static_cast<uint32_t>(record.languageNumber));
  // The inner casts to 32 bits stop a negative id from spreading its sign over the other half.
  // Fill 1 with stroke -1 packs to 0x1FFFFFFFF; without the cast the stroke would turn all 64 bits
  // to ones and wipe out the fill.
  key = VKHashStep(key,
                   (static_cast<uint64_t>(static_cast<uint32_t>(record.paint.fillColorId)) << 32) |
                       static_cast<uint32_t>(record.paint.strokeColorId));
  // The flags take the low 16 bits and the render mode sits above them: mode 3 with flags 0x1
  // gives 0x30001.
  key = VKHashStep(key, (static_cast<uint64_t>(record.renderMode) << 16) | record.attributeFlags);
  // Tracking and the two scales are left out because only the third test reads them. Records with
  // trackings of 0 and 0.5 but otherwise alike therefore share a key.
  for (double value :
       {record.fontSize, record.paint.fillTint, record.paint.strokeTint, record.baselineShift}) {
    key = stepBits(key, value);
  }
  return VKHashFinish(key);
}

bool VKPDFCharAttributesSameStyleValues(const VKPDFCharAttributes &a,
                                        const VKPDFCharAttributes &b) {
  return a.font == b.font && a.languageNumber == b.languageNumber &&
         a.paint.fillColorId == b.paint.fillColorId &&
         a.paint.strokeColorId == b.paint.strokeColorId && a.renderMode == b.renderMode &&
         a.attributeFlags == b.attributeFlags && sameBits(a.fontSize, b.fontSize) &&
         sameBits(a.paint.fillTint, b.paint.fillTint) &&
         sameBits(a.paint.strokeTint, b.paint.strokeTint) &&
         sameBits(a.baselineShift, b.baselineShift);
}

// On false the cell is left unwritten and must not be read. A tracking of 0.06 lies in cell 1, and
// one of 0.04, which matches it, in cell 0, so a look-up has to visit both neighbours. The scales
// have no cell; the third test alone settles them.
bool VKPDFCharAttributesTrackingCell(const VKPDFContext *context, const VKPDFCharAttributes &record,
                                     int64_t *cell) {
  if ((criteria(context) & kCriteriaTracking) == 0) return false;
  *cell = cellOf(record.tracking, kTrackingTolerance);
  return true;
}

// Follows the same rule as the character key. Leading, the first-line and right indents and the
// space above stay out because they match within a tolerance, and the list label because a probe
// without one matches records with any.
uint64_t VKPDFParaAttributesExactKey(const VKPDFContext *context,
                                     const VKPDFParaAttributes &record) {
  const uint32_t mask = criteria(context);
  const VKPDFLineParagraph &paragraph = record.paragraph;
  uint64_t key = VKHashMix(0, mask);
  if ((mask & kCriteriaLanguageOrWord) != 0)
    key = VKHashMix(key, static_cast<uint32_t>(record.word));
  if ((mask & kCriteriaAlignment) != 0)
    key = VKHashMix(key, static_cast<uint64_t>(paragraph.alignment));
  // Stops match within a tolerance of position, so only their number can be hashed. A missing list
  // gets a value of its own, apart from the 0 of an empty list, because VKPDFTabStopsEqual tells
  // those two apart.
  if ((mask & kCriteriaTabStops) != 0) {
    key = VKHashMix(key, paragraph.tabStops == nullptr
                             ? ~0ull
                             : static_cast<uint64_t>(paragraph.tabStops->count()));
  }
  if ((mask & kCriteriaDropCap) != 0) {
    const VKPDFDropCap &dropCap = paragraph.dropCap;
    key = VKHashMix(key, static_cast<uint64_t>(dropCap.active));
    key = VKHashMix(key, static_cast<uint64_t>(dropCap.lineIndex));
    key = VKHashMix(key, static_cast<uint64_t>(dropCap.characterCount));
    key = VKHashMix(key, static_cast<uint64_t>(dropCap.lineCount));
    key = VKHashMix(key, keyOfReal(dropCap.fontSize));
  }
  return key;
}

// The cells are 4 wide: an indent of 3.99 lies in cell 0, 4 in cell 1 and -2 in cell -1. As with
// tracking, the cell is left unwritten on false.
bool VKPDFParaAttributesLeftIndentCell(const VKPDFContext *context,
                                       const VKPDFParaAttributes &record, int64_t *cell) {
  if ((criteria(context) & kCriteriaLeftIndent) == 0) return false;
  *cell = cellOf(record.paragraph.leftIndent, kIndentTolerance);
  return true;
}

// A field compared exactly here or in the second test may be hashed by
// VKPDFCharAttributesExactKey, so loosening such a comparison means taking the field out of the
// key as well.
bool VKPDFCharAttributesMatchA(VKPDFContext *context, const VKPDFCharAttributes *a,
                               const VKPDFCharAttributes *b) {
  if (context == nullptr || a == nullptr || b == nullptr) return false;
  const uint32_t mask = criteria(context);
  if ((mask & kCriteriaLanguageOrWord) != 0 && a->languageNumber != b->languageNumber) return false;
  if ((mask & kCriteriaFontName) != 0 && !sameFontName(*a, *b)) return false;
  if ((mask & kCriteriaSecondFontName) != 0 && !sameSecondName(*a, *b)) return false;
  // No tolerance here: sizes of 10 and 10.01 differ, and a NaN size matches nothing, not even
  // itself.
  if ((mask & kCriteriaFontSize) != 0 && a->fontSize != b->fontSize) return false;
  if ((mask & kCriteriaFillColor) != 0 && a->paint.fillColorId != b->paint.fillColorId)
    return false;
  if ((mask & kCriteriaStrokeColor) != 0 && a->paint.strokeColorId != b->paint.strokeColorId)
    return false;
  if ((mask & kCriteriaListKind) != 0 &&
      (a->attributeFlags & kVKPDFAttrListKindMask) != (b->attributeFlags & kVKPDFAttrListKindMask))
    return false;
  // Tolerance makes matching depend on the order of the list: a tint of 0.8 matches both 1 and
  // 0.6, which do not match each other. Look-ups must therefore return the first match, not just
  // any.
  if ((mask & kCriteriaFillTint) != 0 &&
      !VKDifferenceWithin(a->paint.fillTint, b->paint.fillTint, kTintTolerance))
    return false;
  if ((mask & kCriteriaStrokeTint) != 0 &&
      !VKDifferenceWithin(a->paint.strokeTint, b->paint.strokeTint, kTintTolerance))
    return false;
  return true;
}

bool VKPDFCharAttributesMatchB(VKPDFContext *context, const VKPDFCharAttributes *a,
                               const VKPDFCharAttributes *b) {
  if (context == nullptr || a == nullptr || b == nullptr) return false;
  const uint32_t mask = criteria(context);
  if ((mask & kCriteriaRenderMode) != 0 && a->renderMode != b->renderMode) return false;
  constexpr uint16_t runFlags = kVKPDFAttrFlag24 | kVKPDFAttrFlag25;
  if ((mask & kCriteriaRunFlags) != 0 &&
      (a->attributeFlags & runFlags) != (b->attributeFlags & runFlags))
    return false;
  // Shifts of 0 and 0.2 match, 0 and 0.3 do not. The script flags are compared separately below,
  // so a superscript and a plain run differ under that criterion even at the same shift.
  if ((mask & kCriteriaBaselineShift) != 0 &&
      !VKDifferenceWithin(a->baselineShift, b->baselineShift, kBaselineShiftTolerance))
    return false;
  constexpr uint16_t scriptFlags = kVKPDFAttrSubscript | kVKPDFAttrSuperscript;
  if ((mask & kCriteriaScriptPosition) != 0 &&
      (a->attributeFlags & scriptFlags) != (b->attributeFlags & scriptFlags))
    return false;
  return true;
}

// Kept apart from the other two so that the styled look-up can skip it and find a style for text
// that differs only in tracking or scale. Even with criteria of 0 it can fail: horizontal scales
// of 1 and 1.02 are too far apart.
bool VKPDFCharAttributesMatchC(VKPDFContext *context, const VKPDFCharAttributes *a,
                               const VKPDFCharAttributes *b) {
  if (context == nullptr || a == nullptr || b == nullptr) return false;
  if ((criteria(context) & kCriteriaTracking) != 0 &&
      !VKDifferenceWithin(a->tracking, b->tracking, kTrackingTolerance))
    return false;
  // Glyphs drawn at another width or height are another run, whatever the
  // criteria: the scale is what the page shows, not a matter of styling.
  if (!VKDifferenceWithin(a->horizontalScale, b->horizontalScale, kScaleTolerance) ||
      !VKDifferenceWithin(a->verticalScale, b->verticalScale, kScaleTolerance))
    return false;
  return true;
}

bool VKPDFParaAttributesMatchA(VKPDFContext *context, const VKPDFParaAttributes *a,
                               const VKPDFParaAttributes *b) {
  if (context == nullptr || a == nullptr || b == nullptr) return false;
  const uint32_t mask = criteria(context);
  const VKPDFLineParagraph &first = a->paragraph;
  const VKPDFLineParagraph &second = b->paragraph;
  if ((mask & kCriteriaLanguageOrWord) != 0 && a->word != b->word) return false;
  if ((mask & kCriteriaLeading) != 0 && !leadingsEqual(first, second)) return false;
  if ((mask & kCriteriaAlignment) != 0 && first.alignment != second.alignment) return false;
  if ((mask & kCriteriaLeftIndent) != 0 &&
      !VKDifferenceWithin(first.leftIndent, second.leftIndent, kIndentTolerance))
    return false;
  if ((mask & kCriteriaFirstLineIndent) != 0 &&
      !VKDifferenceWithin(first.firstLineIndent, second.firstLineIndent, kIndentTolerance))
    return false;
  if ((mask & kCriteriaRightIndent) != 0 &&
      !VKDifferenceWithin(first.rightIndent, second.rightIndent, kIndentTolerance))
    return false;
  if ((mask & kCriteriaSpaceAbove) != 0 &&
      !VKDifferenceWithin(first.spaceAbove, second.spaceAbove, kSpaceAboveTolerance))
    return false;
  return true;
}

// Pass the listed record as a and the probe as b, since the label comparison is not symmetric.
bool VKPDFParaAttributesMatchB(VKPDFContext *context, const VKPDFParaAttributes *a,
                               const VKPDFParaAttributes *b) {
  if (context == nullptr || a == nullptr || b == nullptr) return false;
  const uint32_t mask = criteria(context);
  const VKPDFLineParagraph &first = a->paragraph;
  const VKPDFLineParagraph &second = b->paragraph;
  if ((mask & kCriteriaTabStops) != 0 && !VKPDFTabStopsEqual(first.tabStops, second.tabStops))
    return false;
  if ((mask & kCriteriaListLabel) != 0 && !labelsEqual(first, second)) return false;
  if ((mask & kCriteriaDropCap) != 0 && !dropCapsEqual(first.dropCap, second.dropCap)) return false;
  return true;
}

bool VKPDFTabStopsEqual(const VKData *a, const VKData *b) {
  // Two missing lists are equal; a missing list and an empty one are not.
  if (a == nullptr || b == nullptr) return a == b;
  // The loop indexes both lists by the count of a, so unequal counts must be turned away first.
  if (a->count() != b->count()) return false;
  const auto *first = reinterpret_cast<const VKPDFTabStop *>(a->bytes());
  const auto *second = reinterpret_cast<const VKPDFTabStop *>(b->bytes());
  // Stops are compared pairwise in stored order. Positions of 72 and 73.5 match when the leader
  // and reserved values are identical; the same stops stored in another order generally do not.
  for (int64_t index = 0; index < a->count(); ++index) {
    const VKPDFTabStop &x = first[index];
    const VKPDFTabStop &y = second[index];
    if (!VKDifferenceWithin(x.position, y.position, kTabPositionTolerance) ||
        x.reserved[0] != y.reserved[0] || x.reserved[1] != y.reserved[1] || x.leader != y.leader)
      return false;
  }
  return true;
}
