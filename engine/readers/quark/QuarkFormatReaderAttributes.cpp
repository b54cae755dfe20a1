// Character formats in the model's terms (type-style bits, shades, outline,
// shadow, superior, OpenType bits and special characters), and the H&J sets
// and list styles that paragraphs name.

#include <algorithm>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFontReader.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkStyleLists.h"

namespace vkReader {

namespace {

// Sentinel stored in place of a measured weight or offset for underline and strikethrough.
constexpr double kAutomatic = -9999;

// Returns exactly 0 or 1, so the result can go straight into a record field; n must lie in 0 to 31
// for the shift to be defined.
int32_t bit(uint32_t word, int n) { return (word >> n & 1) != 0 ? 1 : 0; }

}  // namespace

// Rewrites the record in place and in a fixed order: stroke and fill first, then shades, position,
// superior scaling, font style and lastly OpenType. It is meant for one pass per record, because
// the shade and superior steps multiply values already in it and a second pass would scale them
// again.
void QuarkFormatReader::normalizeCharAttribs(VKCharAttribs *record, QuarkCharacterExtras *extras) {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  if (record == nullptr || extras == nullptr) return;
  const uint32_t style = extras->typeStyle;
  const int32_t none = document.dataRec != nullptr ? document.dataRec->noneSwatchID : 0;
  record->kerningMethod = kVKKerningMetrics;

  // Either of two style bits turns the underline on, and both end up as the same solid line.
  record->underline = (style & 0x4) != 0 || (style & 0x1000) != 0 ? 1 : 0;
  record->underlineType = kVKSolidStrokeType;
  record->underlineTint = -1;
  record->underlineWeight = kAutomatic;
  record->underlineOffset = kAutomatic;
  record->strikeThru = (style & 0x200) != 0 ? 1 : 0;
  record->strikeThroughType = kVKSolidStrokeType;
  record->strikeThroughTint = -1;
  record->strikeThroughOffset = kAutomatic;
  record->strikeThroughWeight = kAutomatic;

  extras->shadow = (style & 0x10) != 0 ? 1 : 0;
  extras->outline = (style & 0x8) != 0 ? 1 : 0;
  if (extras->outline != 0 || extras->shadow != 0) {
    // The stroke takes the fill colour, so this must run before the outline branch replaces the
    // fill with the none swatch. Text without a fill gets swatch 1 instead, which keeps the stroke
    // from being none as well.
    record->strokeColor = record->fillColor == none ? 1 : record->fillColor;
    if (extras->outline != 0) {
      record->strokeWeight = 0.25;
      record->strokeTint =
          record->fillTint == 0 || extras->strokeShade == 0 ? 100 : record->fillTint;
      record->fillColor = none;
      record->fillTint = 0;
    }
    // Runs after the outline branch, so with both styles set the weight ends at 0.5 rather than
    // 0.25. For shadow alone, a fill tint of 80 gives a stroke tint of 40; a negative tint leaves
    // the stroke tint as it was.
    if (extras->shadow != 0) {
      if (record->fillTint >= 0) record->strokeTint = record->fillTint * 0.5;
      record->strokeWeight = 0.5;
    }
  }
  // The fill is dropped only when a stroke with weight and colour remains; otherwise the text
  // would have nothing left to paint.
  if ((extras->textFlags & 0x200) != 0 && record->strokeWeight > 0 && record->strokeColor != none) {
    record->fillColor = none;
    record->fillTint = 0;
  }
  // Shades are percentages applied on top of the tint. A tint of -1 is a marker and not an amount,
  // so it is kept out of the multiplication, which would turn it into some other number.
  if (extras->fillShade != 100 && record->fillTint != -1)
    record->fillTint = extras->fillShade / 100 * record->fillTint;
  if (extras->strokeShade != 100 && record->strokeTint != -1)
    record->strokeTint = extras->strokeShade / 100 * record->strokeTint;

  // When both bits of a pair are set, 0x20 wins over 0x40, and 0x400 wins over 0x800 on the next
  // line. applyOpenTypeFeatures may still replace either result.
  record->position = (style & 0x20) != 0 ? 1 : (style & 0x40) != 0 ? 2 : 0;
  record->capitalization = (style & 0x400) != 0 ? 2 : (style & 0x800) != 0 ? 1 : 0;

  extras->superior = (style & 0x100) != 0 ? 1 : 0;
  if (extras->superior != 0) {
    const double vertical = styles.superiorScales[0];
    // The shift needs the vertical scale from before the reduction, so it is computed ahead of the
    // two multiplications. With point size 12, no earlier shift, a vertical scale of 1 and a
    // superior scale of 0.5, it is (1 - 0.5) * 4 * (0 + 2) = 4.
    record->baselineShift = (1 - record->verticalScale * vertical) * 4 *
                            (record->baselineShift + record->pointSize / 6);
    record->horizontalScale *= styles.superiorScales[1];
    record->verticalScale *= vertical;
  }

  fonts_.resolveFontStyle(record, extras);

  if (extras->specialKind == 12) record->paragraphBreakType = 3;
  if (extras->specialKind == 11) record->paragraphBreakType = 1;
  if (extras->specialKind == 5) record->pageNumberType = 1;
  if (extras->specialKind == 7) record->pageNumberType = 2;
  applyOpenTypeFeatures(record, extras);
}

// Called last by normalizeCharAttribs, so that capitalization and position chosen by feature bits
// override those from the type style.
void QuarkFormatReader::applyOpenTypeFeatures(VKCharAttribs *record, QuarkCharacterExtras *extras) {
  if (record == nullptr || extras == nullptr) return;
  const uint32_t bits = extras->openTypeFeatures[0];
  // With both words empty, only these four defaults are written and the remaining fields keep
  // their values. If just the second word is set, the code below runs with all bits clear, so
  // contextual alternates become 0 instead of 1.
  if (bits == 0 && extras->openTypeFeatures[1] == 0) {
    record->otfContextualAlternate = 1;
    record->otfFigureStyle = 4;
    record->otfLocale = 1;
    record->otfMark = 1;
    return;
  }
  record->otfContextualAlternate = bit(bits, 8);
  record->otfDiscretionaryLigature = bit(bits, 1);
  // The lowest set bit wins: bits 9 and 11 together give 0. With none of the four set the result
  // is 4, the same as the default above.
  record->otfFigureStyle = bit(bits, 9)    ? 0
                           : bit(bits, 10) ? 1
                           : bit(bits, 11) ? 2
                           : bit(bits, 12) ? 3
                                           : 4;
  record->otfFraction = bit(bits, 5);
  record->otfHistorical = bit(bits, 20);
  record->otfLocale = bit(bits, 28);
  record->otfMark = bit(bits, 29);
  record->otfOrdinal = bit(bits, 2);
  record->otfSlashedZero = bit(bits, 21);
  record->otfStylisticAlternate = bit(bits, 19);
  record->otfStylisticSets = 0;
  record->otfSwash = bit(bits, 6);
  record->otfTitling = bit(bits, 3);
  // Keeps the raw bits behind the two choices below, since the record can hold only one value for
  // each. With bits 7 and 4 both set, capitalization becomes 1 but both bits survive here.
  extras->openTypeFlags = bits & (1u << 7 | 1u << 4 | 1u << 14 | 1u << 15 | 1u << 16 | 1u << 17);
  if (bit(bits, 7) != 0) {
    record->capitalization = 1;
  } else if (bit(bits, 4) != 0) {
    record->capitalization = 3;
  }
  // Tested from bit 14 upwards, first match wins; with none set, the position from the type style
  // stays.
  if (bit(bits, 14) != 0) {
    record->position = 3;
  } else if (bit(bits, 15) != 0) {
    record->position = 4;
  } else if (bit(bits, 16) != 0) {
    record->position = 5;
  } else if (bit(bits, 17) != 0) {
    record->position = 6;
  }
}

// Normalizes every entry of the character-format table (normalizeCharFormats).
void QuarkFormatReader::finishCharacterRuns() {
  QuarkStyleLists &styles = styleLists_;
  if (!styles.characterFormats) return;
  VKArray *formats = styles.characterFormats.get();
  // Extras run parallel to the formats by index. Sizing the vector before the loop keeps the
  // element addresses passed below valid, and an entry that is not a character run still occupies
  // its slot.
  styles.characterFormatExtras.resize(static_cast<size_t>(formats->count()));
  for (int64_t index = 0; index < formats->count(); ++index) {
    auto *run = dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(index));
    if (run != nullptr)
      normalizeCharAttribs(&run->record.attributes,
                           &styles.characterFormatExtras[static_cast<size_t>(index)]);
  }
}

// Looks up the set by id, first match winning, and fills the same fields from fixed defaults when
// no set has that id.
void QuarkFormatReader::applyHJSet(VKParaAttribs *record, QuarkParagraphExtras *extras) {
  QuarkStyleLists &styles = styleLists_;
  if (record == nullptr || extras == nullptr) return;
  const QuarkHJSet *set = nullptr;
  for (const QuarkHJSet &entry : styles.hjSets) {
    if (entry.id == extras->hjId) {
      set = &entry;
      break;
    }
  }
  record->hyphenateLastWord = 1;
  record->hyphenWeight = 5;
  record->hyphenateAcrossColumns = 1;
  extras->hjNextValue = 0;
  if (set != nullptr) {
    record->hyphenation = (set->flags & 0x10) != 0 ? 1 : 0;
    // The stored value forbids breaking capitalized words while the model's field permits it,
    // hence the inversion.
    record->hyphenateCapitalizedWords = set->noCapitalizedBreak == 0 ? 1 : 0;
    record->hyphenateBeforeLast = set->minimumBefore;
    record->hyphenateAfterFirst = set->minimumAfter;
    record->hyphenateWordsLongerThan = set->smallestWord;
    record->hyphenateLadderLimit = set->hyphensInARow;
    record->hyphenationZone = set->hyphenationZone;
    extras->hjFlag = (set->flags & 0x800) != 0 ? 1 : 0;
    // Word spacing is stored as a deviation from normal and the model wants a factor, so -0.2
    // becomes 0.8 and 0 becomes 1.0. Letter spacing is already relative to zero and is copied
    // unchanged.
    record->minimumWordSpacing = set->wordSpacing[0] + 1.0;
    record->desiredWordSpacing = set->wordSpacing[1] + 1.0;
    record->maximumWordSpacing = set->wordSpacing[2] + 1.0;
    record->minimumLetterSpacing = set->letterSpacing[0];
    record->desiredLetterSpacing = set->letterSpacing[1];
    record->maximumLetterSpacing = set->letterSpacing[2];
    return;
  }
  // No matching set: hyphenation is off, yet the limits are still filled so that the record never
  // keeps stale ones.
  record->hyphenation = 0;
  record->hyphenateCapitalizedWords = 1;
  record->hyphenateBeforeLast = 2;
  record->hyphenateAfterFirst = 2;
  record->hyphenateWordsLongerThan = 5;
  record->hyphenateLadderLimit = 3;
  record->hyphenationZone = 36.0;
  extras->hjFlag = 0;
  record->minimumWordSpacing = 0.8;
  record->desiredWordSpacing = 1.0;
  record->maximumWordSpacing = 1.33;
  record->minimumLetterSpacing = 0;
  record->desiredLetterSpacing = 0;
  record->maximumLetterSpacing = 0;
}

// Turns the paragraph's list style id into table indexes held in the extras, and returns 1 when a
// style is bound or 0 when none is. Kind 11 searches the bullet and numbering styles directly;
// kind 12 goes through an outline style that names one such style per level.
int32_t QuarkFormatReader::bindListStyle(VKParaAttribs *record, QuarkParagraphExtras *extras) {
  QuarkStyleLists &styles = styleLists_;
  if (record == nullptr || extras == nullptr || extras->listStyleId <= 0) return 0;
  const auto bulletIndex = [&](int32_t id) {
    for (size_t index = 0; index < styles.bulletNumberingStyles.size(); ++index) {
      if (styles.bulletNumberingStyles[index].id == id) return static_cast<int32_t>(index);
    }
    return -1;
  };
  if (extras->listKind == 11) {
    if (extras->bulletNumberingStyle >= 0) return 1;
    extras->bulletNumberingStyle = bulletIndex(extras->listStyleId);
    return extras->bulletNumberingStyle >= 0 ? 1 : 0;
  }
  if (extras->listKind != 12) return 0;
  // An outline that is already bound is left alone, so a later change of numberingLevel does not
  // choose a new level here.
  if (extras->outlineStyle >= 0) return 1;
  for (size_t index = 0; index < styles.outlineStyles.size(); ++index) {
    if (styles.outlineStyles[index].id == extras->listStyleId) {
      extras->outlineStyle = static_cast<int32_t>(index);
      break;
    }
  }
  if (extras->outlineStyle < 0) return 0;
  const QuarkOutlineStyle &outline =
      styles.outlineStyles[static_cast<size_t>(extras->outlineStyle)];
  if (!outline.levels.empty()) {
    // Levels count from 1 and slots from 0: level 3 uses slot 2, and level 0 is raised to 1. A
    // level deeper than the outline's list changes neither the level nor the bullet style, though
    // the outline still counts as bound.
    const int32_t level = std::clamp(record->numberingLevel, 1, 9);
    if (level - 1 < static_cast<int32_t>(outline.levels.size())) {
      int32_t slot = level - 1;
      // An id of 0 marks a level without its own style, which falls back to the first. With ids 7,
      // 0, 9, level 2 lands on slot 0 and looks up id 7.
      if (outline.levels[static_cast<size_t>(slot)] == 0) slot = 0;
      extras->outlineLevel = slot;
      extras->bulletNumberingStyle = bulletIndex(outline.levels[static_cast<size_t>(slot)]);
    }
  }
  return 1;
}

}  // namespace vkReader
