// The names of generated styles: a numbered prefix that no existing style
// of the family takes, followed by the settings the style carries, in the
// user's language.

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFGeneratedStyles.h"

namespace {

// A numbered prefix is tried this many times at most; the last number is
// then kept even when a style name begins with it.
constexpr int32_t kNumberTries = 10000;

// Style-criteria bits that put an item into a name.
constexpr uint32_t kCriterionSize = 0x4;
constexpr uint32_t kCriterionFillColor = 0x8;
constexpr uint32_t kCriterionListKind = 0x20;
constexpr uint32_t kCriterionBaselineShift = 0x200;
constexpr uint32_t kCriterionLeading = 0x4000;
constexpr uint32_t kCriterionAlignment = 0x8000;
constexpr uint32_t kCriterionLeftIndent = 0x20000;
constexpr uint32_t kCriterionFirstLineIndent = 0x40000;
constexpr uint32_t kCriterionRightIndent = 0x80000;
constexpr uint32_t kCriterionDropCap = 0x100000;

constexpr int32_t kListKindNumbering = 2;
constexpr double kAutoLeadingFactor = 1.2;

VKStylesGroup *styleGroupOf(VKPDFContext *context, bool character) {
  if (context->owner == nullptr || context->owner->dataRec == nullptr) return nullptr;
  VKDocumentDataRec *document = context->owner->dataRec;
  return dynamic_cast<VKStylesGroup *>(character ? document->characterStyleGroup
                                                 : document->paragraphStyleGroup);
}

// The comparison form of a unit: its low byte, ASCII letters in capitals.
char foldedUnit(char16_t unit) {
  char byte = static_cast<char>(unit & 0xFF);
  if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  return byte;
}

// The comparison form of a name.
std::string foldedUnits(const char16_t *units, int64_t count) {
  std::string folded;
  folded.reserve(static_cast<size_t>(count));
  for (int64_t index = 0; index < count; ++index) folded.push_back(foldedUnit(units[index]));
  return folded;
}

// The folded names of a family's styles, sorted, so that a prefix test is
// one search.
std::vector<std::string> foldedStyleNames(VKStylesGroup *group) {
  std::vector<std::string> names;
  const VKBinaryDict *styles = group != nullptr ? group->record.styles.get() : nullptr;
  for (int64_t index = 0; styles != nullptr && index < styles->count(); ++index) {
    auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
    if (style == nullptr || !style->record.Name) continue;
    VKString *name = style->record.Name.get();
    names.push_back(foldedUnits(name->uniChars(), name->uniLength()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool someNameBeginsWith(const std::vector<std::string> &names, const std::string &text) {
  auto found = std::lower_bound(names.begin(), names.end(), text);
  return found != names.end() && found->compare(0, text.size(), text) == 0;
}

// True when the comparison form of some style name of the family begins
// with text. One pass over the names, without copies: a style is named
// for every new style a document makes.
bool someStyleNameBeginsWith(VKStylesGroup *group, const std::string &text) {
  const VKBinaryDict *styles = group != nullptr ? group->record.styles.get() : nullptr;
  for (int64_t index = 0; styles != nullptr && index < styles->count(); ++index) {
    auto *style = dynamic_cast<VKStyle *>(styles->objectAtIndex(index));
    if (style == nullptr || !style->record.Name) continue;
    VKString *name = style->record.Name.get();
    const int64_t length = name->uniLength();
    if (length < static_cast<int64_t>(text.size())) continue;
    const char16_t *units = name->uniChars();
    size_t at = 0;
    while (at < text.size() && foldedUnit(units[at]) == text[at]) ++at;
    if (at == text.size()) return true;
  }
  return false;
}

void appendLocalized(VKUniStr1024 *name, const VKMultilingualTable &table) {
  VKUniStr1024 word;
  VKLocalizedUniStr(&table, &word);
  VKUniStrAppend(name, &word);
}

void appendNumber(VKUniStr1024 *name, int32_t decimals, double value) {
  char text[kVKCStringBufferSize];
  VKFormatDouble(text, decimals, value);
  VKUniStrAppendCString(name, text);
}

void appendInteger(VKUniStr1024 *name, int32_t value) {
  char text[kVKNumberTextBufferSize];
  VKFormatInt(value, text);
  VKUniStrAppendCString(name, text);
}

// "word=value unit" with one decimal, after the separator.
void appendMeasure(VKUniStr1024 *name, const VKMultilingualTable &word, double value,
                   const char *unit) {
  VKUniStrAppendCString(name, ", ");
  appendLocalized(name, word);
  VKUniStrAppendCString(name, "=");
  appendNumber(name, 1, value);
  VKUniStrAppendCString(name, " ");
  VKUniStrAppendCString(name, unit);
}

// The prefix with the next number of its counter and a blank; the counter
// moves on while a style name of the family begins with that text, so that
// no two styles of the family share a number: an existing "CharStyle01
// Font=..." takes number 01, while a short name that the numbered text
// merely begins with (a style called "C") blocks no number.
void appendNumberedPrefix(VKUniStr1024 *name, const VKUniStr1024 &prefix, int32_t *counter,
                          VKStylesGroup *group) {
  // The first number is tested with one pass over the names; when it is
  // taken, the sorted names serve the numbers after it.
  std::vector<std::string> taken;
  for (int32_t tries = 1;; ++tries) {
    if (*counter < INT_MAX) ++*counter;
    VKUniStrCopy(name, &prefix);
    if (*counter < 10) VKUniStrAppendCString(name, "0");
    appendInteger(name, *counter);
    VKUniStrAppendCString(name, " ");
    if (tries >= kNumberTries) return;
    const std::string folded = foldedUnits(name->units, name->count);
    if (tries == 1) {
      if (!someStyleNameBeginsWith(group, folded)) return;
      taken = foldedStyleNames(group);
    } else if (!someNameBeginsWith(taken, folded)) {
      return;
    }
  }
}

VKUniStr1024 longText(const VKUniStr64 &text) {
  VKUniStr1024 result;
  VKUniStrSetChars(&result, text.units, std::min<int64_t>(text.count, kVKUniStr64MaxLength));
  return result;
}

// The entry is a standard colour: its swatch kind, or the document swatch
// page reconstruction gave it.
bool isStandardColor(const VKPDFColorEntry &entry, int32_t kind, int32_t swatchId) {
  return entry.swatchId == kind || (swatchId != 0 && entry.swatchId == swatchId);
}

// ", Color=name tint%" for the fill colour; nothing for black at full tint.
void appendFillColor(VKPDFContext *context, const VKPDFCharAttributes &record, VKUniStr1024 *name) {
  const VKPDFPaint &paint = record.paint;
  if ((paint.flags & kVKPDFPaintFill) == 0 || paint.fillColorId < 0) return;
  const VKPDFColorEntry *entry = VKPDFColorListEntry(context, paint.fillColorId);
  if (entry == nullptr) return;
  const VKPDFReconstructionState &state = *context->reconstruction;
  const bool black = isStandardColor(*entry, kVKPDFSwatchBlack, state.blackSwatchId);
  const bool paper = isStandardColor(*entry, kVKPDFSwatchPaper, state.paperSwatchId);
  const bool fullTint = paint.fillTint == 1.0;
  if (black && fullTint) return;
  VKUniStrAppendCString(name, ", ");
  appendLocalized(name, kVKLocalizedColor);
  VKUniStrAppendCString(name, "=");
  if (black || paper) VKUniStrAppendCString(name, "[");
  const VKUniStr1024 colorName = longText(entry->name);
  VKUniStrAppend(name, &colorName);
  if (black || paper) VKUniStrAppendCString(name, "]");
  if (!fullTint) {
    VKUniStrAppendCString(name, " ");
    appendNumber(name, 0, 100 * paint.fillTint);
    VKUniStrAppendCString(name, "%");
  }
}

const VKMultilingualTable &alignmentWord(int32_t alignment) {
  switch (alignment) {
    case 1:
      return kVKLocalizedCentered;
    case 2:
      return kVKLocalizedRight;
    case 3:
      return kVKLocalizedForced;
    case 4:
      return kVKLocalizedJustified;
    default:
      return kVKLocalizedLeft;
  }
}

}  // namespace

void VKPDFCharStyleName(VKPDFContext *context, const VKPDFCharAttributes *record,
                        VKUniStr1024 *name) {
  if (name == nullptr) return;
  VKUniStrClear(name);
  if (context == nullptr || record == nullptr) return;
  VKPDFReconstructionState &state = *context->reconstruction;
  const uint32_t criteria = state.styleCriteria;

  VKUniStr1024 prefix;
  int32_t *counter = &state.charStyleCount;
  const int32_t listKind =
      (record->attributeFlags & kVKPDFAttrListKindMask) >> kVKPDFAttrListKindShift;
  if ((criteria & kCriterionListKind) != 0 && listKind != 0) {
    const bool numbering = listKind == kListKindNumbering;
    VKLocalizedUniStr(numbering ? &kVKLocalizedNumberingStyle : &kVKLocalizedBulletStyle, &prefix);
    counter = numbering ? &state.numberingStyleCount : &state.bulletStyleCount;
  } else {
    VKUniStrSetCString(&prefix, "CharStyle");
  }
  appendNumberedPrefix(name, prefix, counter, styleGroupOf(context, true));

  appendLocalized(name, kVKLocalizedFont);
  VKUniStrAppendCString(name, "=");
  const VKPDFRunFont &font = VKPDFRunFontOrEmpty(record->font);
  if (font.fontName.count == 0) {
    VKUniStrAppendCString(name, "?");
  } else {
    const VKUniStr1024 fontName = longText(font.fontName);
    VKUniStrAppend(name, &fontName);
  }
  if ((criteria & kCriterionSize) != 0) {
    appendMeasure(name, kVKLocalizedSize, record->fontSize, "pt");
  }
  if ((criteria & kCriterionFillColor) != 0) appendFillColor(context, *record, name);
  if ((criteria & kCriterionBaselineShift) != 0 && record->baselineShift != 0) {
    appendMeasure(name, kVKLocalizedBaselineShift, record->baselineShift, "pt");
  }
}

void VKPDFParaStyleName(VKPDFContext *context, const VKPDFParaAttributes *record,
                        VKUniStr1024 *name) {
  if (name == nullptr) return;
  VKUniStrClear(name);
  if (context == nullptr || record == nullptr) return;
  VKPDFReconstructionState &state = *context->reconstruction;
  const uint32_t criteria = state.styleCriteria;
  const VKPDFLineParagraph &paragraph = record->paragraph;

  VKUniStr1024 prefix;
  VKUniStrSetCString(&prefix, "ParaStyle");
  appendNumberedPrefix(name, prefix, &state.paraStyleCount, styleGroupOf(context, false));

  // Every item but a leading in the first position starts with ", ".
  if ((criteria & kCriterionLeading) != 0) {
    appendLocalized(name, kVKLocalizedLeading);
    VKUniStrAppendCString(name, "=");
    const double leading = paragraph.textLeading;
    if (leading == 0 || leading == kAutoLeadingFactor * paragraph.largestSize) {
      VKUniStrAppendCString(name, "Auto");
    } else {
      appendNumber(name, 1, leading);
      VKUniStrAppendCString(name, " pts");
    }
  }
  if ((criteria & kCriterionAlignment) != 0 && paragraph.alignment != 0) {
    VKUniStrAppendCString(name, ", ");
    appendLocalized(name, kVKLocalizedAlign);
    VKUniStrAppendCString(name, "=");
    appendLocalized(name, alignmentWord(paragraph.alignment));
  }
  if ((criteria & kCriterionLeftIndent) != 0 && paragraph.leftIndent != 0) {
    appendMeasure(name, kVKLocalizedLeftIndent, paragraph.leftIndent, "pt");
  }
  if ((criteria & kCriterionFirstLineIndent) != 0 && paragraph.firstLineIndent != 0) {
    appendMeasure(name, kVKLocalizedFirstLine, paragraph.firstLineIndent, "pt");
  }
  if ((criteria & kCriterionRightIndent) != 0 && paragraph.rightIndent != 0) {
    appendMeasure(name, kVKLocalizedRightIndent, paragraph.rightIndent, "pt");
  }
  const VKPDFDropCap &dropCap = paragraph.dropCap;
  if ((criteria & kCriterionDropCap) != 0 && dropCap.active != 0 && dropCap.characterCount != 0) {
    VKUniStrAppendCString(name, ", ");
    appendLocalized(name, kVKLocalizedDropCaps);
    VKUniStrAppendCString(name, "=");
    appendInteger(name, dropCap.characterCount);
  }
}
