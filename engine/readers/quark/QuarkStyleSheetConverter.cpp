// Style sheets into the model's character and paragraph styles, the
// document's text defaults from its first paragraph style sheet, lists as
// table-of-contents styles and the footnote options.

#include <algorithm>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"

namespace vkReader {

namespace {

constexpr const char *kNoParagraphStyle = "[No paragraph style]";
constexpr const char *kNoCharacterStyle = "[No character style]";

VKRef<VKString> copyOf(const VKRef<VKString> &text) {
  return text ? VKRef<VKString>::adopt(text.get()->copy()) : VKRef<VKString>();
}

VKRef<VKString> stringOf(const std::u16string &text) {
  return VKRef<VKString>::adopt(new VKString(text.data(), static_cast<int64_t>(text.size())));
}

// The document's style group of a family, made with its dictionary when
// missing.
VKStylesGroup *styleGroup(VKObject **field, int32_t kind) {
  auto *group = dynamic_cast<VKStylesGroup *>(*field);
  if (group == nullptr) {
    if (*field != nullptr) return nullptr;
    group = new VKStylesGroup();
    group->record.kind = kind;
    *field = group;
  }
  if (!group->record.styles) group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  return group;
}

}  // namespace

void QuarkStyleSheetConverter::createDefaultStyleGroups() {
  VKDocument &document = context_.document;
  // The built-in style groups every package names; the file's own style
  // sheets are converted into them later.
  if (document.dataRec == nullptr) return;
  if (document.dataRec->textDefaults == nullptr)
    document.dataRec->textDefaults = VKCreateDefaultTextAttributes(document.dataRec);
  if (document.dataRec->graphicDefaults == nullptr)
    document.dataRec->graphicDefaults = VKCreateDefaultGraphicAttributes(document.dataRec);
  VKCreateDefaultCharacterStyles(document.dataRec, 0);
  VKCreateDefaultParagraphStyles(document.dataRec, 0, 1);
  VKCreateDefaultTableStyles(document.dataRec, 0);
  VKCreateDefaultCellStyles(document.dataRec, 0);
  VKCreateDefaultObjectStyles(document.dataRec, 0);
}

VKCharStyle *QuarkStyleSheetConverter::charStyleSheetById(int32_t id, int32_t *index) const {
  return styleLists_.characterStyleSheetOfId(id, index);
}

int32_t QuarkStyleSheetConverter::paraStyleSheetId(int32_t index) const {
  QuarkStyleLists &styles = styleLists_;
  if (!styles.styleSheets || index < 0 || index >= styles.styleSheets.get()->count()) return 0;
  auto *sheet = dynamic_cast<VKParaStyle *>(styles.styleSheets.get()->objectAtIndex(index));
  return sheet != nullptr ? sheet->record.values[0] : 0;
}

VKParaStyle *QuarkStyleSheetConverter::paraStyleSheetById(int32_t id, int32_t *index) const {
  QuarkStyleLists &styles = styleLists_;
  if (!styles.styleSheets) return nullptr;
  const VKArray *list = styles.styleSheets.get();
  for (int64_t at = 0; at < list->count(); ++at) {
    auto *sheet = dynamic_cast<VKParaStyle *>(list->objectAtIndex(at));
    if (sheet != nullptr && sheet->record.values[0] == id) {
      if (index != nullptr) *index = static_cast<int32_t>(at);
      return sheet;
    }
  }
  return nullptr;
}

void QuarkStyleSheetConverter::applyNormalStyles() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  if (document.dataRec == nullptr) return;
  int32_t paraIndex = 0;
  VKParaStyle *base = nullptr;
  if (styles.styleSheets && styles.styleSheets.get()->count() > 0) {
    base = dynamic_cast<VKParaStyle *>(styles.styleSheets.get()->objectAtIndex(0));
  } else {
    base = paraStyleSheetById(1, &paraIndex);
  }
  // The model's set-up runs either way: it marks the defaults as taken, and
  // without a base sheet it is all there is. With one, its values are
  // released and replaced below.
  VKInitDefaultTextAttribs(document.dataRec);
  if (base == nullptr) return;
  styles.styleSheetExtras.resize(static_cast<size_t>(styles.styleSheets.get()->count()));
  QuarkStyleSheetExtras &baseExtras = styles.styleSheetExtras[static_cast<size_t>(paraIndex)];
  formats_.applyHJSet(&base->record.paragraphAttributes, &baseExtras.paragraph);

  // The character source: the sheet's character style sheet, else the
  // first character sheet or the one with id 1, else its own record.
  styles.characterStyleSheetExtras.resize(static_cast<size_t>(
      styles.characterStyleSheets ? styles.characterStyleSheets.get()->count() : 0));
  int32_t charIndex = 0;
  VKCharStyle *character = charStyleSheetById(base->record.values[1], &charIndex);
  if (character == nullptr && styles.characterStyleSheets &&
      styles.characterStyleSheets.get()->count() > 0) {
    character = dynamic_cast<VKCharStyle *>(styles.characterStyleSheets.get()->objectAtIndex(0));
    charIndex = 0;
  }
  if (character == nullptr) character = charStyleSheetById(1, &charIndex);
  const VKCharAttribs *source = &base->record.characterAttributes;
  QuarkCharacterExtras extras = baseExtras.character;
  if (character != nullptr) {
    source = &character->record.attributes;
    extras = styles.characterStyleSheetExtras[static_cast<size_t>(charIndex)].character;
  }

  VKReleaseDefaultTextAttribs(document.dataRec);
  VKCopyParaAttribs(&base->record.paragraphAttributes, &document.dataRec->defaultParaAttribs);
  VKCopyCharAttribs(source, &document.dataRec->defaultCharAttribs);
  formats_.normalizeCharAttribs(&document.dataRec->defaultCharAttribs, &extras);
  VKReleaseAndNull(&document.dataRec->textDefaults);
  document.dataRec->textDefaults = VKCreateDefaultTextAttributes(document.dataRec);
}

int32_t QuarkStyleSheetConverter::convertCharacterStyleSheets() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  VKCreateDefaultCharacterStyles(document.dataRec, 0);
  if (!styles.characterStyleSheets) return 0;
  VKArray *list = styles.characterStyleSheets.get();
  styles.characterStyleSheetExtras.resize(static_cast<size_t>(list->count()));
  for (int64_t index = 0; index < list->count(); ++index) {
    auto *sheet = dynamic_cast<VKCharStyle *>(list->objectAtIndex(index));
    if (sheet == nullptr) continue;
    QuarkStyleSheetExtras &extras = styles.characterStyleSheetExtras[static_cast<size_t>(index)];
    formats_.normalizeCharAttribs(&sheet->record.attributes, &extras.character);
    convertCharStyleSheet(static_cast<int32_t>(index));
  }
  return 0;
}

int32_t QuarkStyleSheetConverter::convertCharStyleSheet(int32_t index) {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  auto *sheet =
      styles.characterStyleSheets && index >= 0 &&
              index < styles.characterStyleSheets.get()->count()
          ? dynamic_cast<VKCharStyle *>(styles.characterStyleSheets.get()->objectAtIndex(index))
          : nullptr;
  if (sheet == nullptr || document.dataRec == nullptr) return 0;
  VKStylesGroup *group = styleGroup(&document.dataRec->characterStyleGroup, kVKStyleCharacter);
  // Of sheets sharing an id the first is the one lookups find.
  if (group == nullptr ||
      group->record.styles.get()->objectForKey(sheet->record.values[0]) != nullptr)
    return 0;
  const QuarkStyleSheetExtras &extras =
      styles.characterStyleSheetExtras[static_cast<size_t>(index)];
  auto style = VKRef<VKStyle>::adopt(new VKStyle());
  VKStyleRec &rec = style.get()->record;
  VKInitStyleRecord(document.dataRec, &rec);
  rec.kind = kVKStyleCharacter;
  rec.Self = sheet->record.values[0];
  rec.Name = copyOf(sheet->record.name);
  if (VKCharStyle *parent = charStyleSheetById(extras.basedOn);
      parent != nullptr && parent->record.name) {
    rec.BasedOn = parent->record.values[0];
    rec.basedOnName = copyOf(parent->record.name);
  }
  VKCharStyle *next = charStyleSheetById(extras.nextStyle);
  rec.NextStyle = next != nullptr && next->record.name ? next->record.values[0] : 0;
  rec.nextStyleName = VKRef<VKString>::adopt(next != nullptr && next->record.name
                                                 ? next->record.name.get()->copy()
                                                 : new VKString(kNoCharacterStyle));
  rec.parentLink.ownerID = group->record.rootGroupID;
  rec.parentLink.value = group->record.rootGroupID;
  VKBinaryDict *dictionary = nullptr;
  VKWriteCharacterStyleAttributes(nullptr, &sheet->record.attributes, &dictionary);
  rec.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
  group->record.styles.get()->setObjectForKey(style.get(), rec.Self, kVKValueTypeObject, 0);
  return 0;
}

int32_t QuarkStyleSheetConverter::convertParagraphStyleSheets() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  VKCreateDefaultParagraphStyles(document.dataRec, 0, 1);
  if (!styles.styleSheets) return 0;
  VKArray *list = styles.styleSheets.get();
  styles.styleSheetExtras.resize(static_cast<size_t>(list->count()));
  for (int64_t index = 0; index < list->count(); ++index) {
    auto *sheet = dynamic_cast<VKParaStyle *>(list->objectAtIndex(index));
    if (sheet == nullptr) continue;
    formats_.normalizeCharAttribs(&sheet->record.characterAttributes,
                                  &styles.styleSheetExtras[static_cast<size_t>(index)].character);
    convertParaStyleSheet(static_cast<int32_t>(index));
  }
  return 0;
}

void QuarkStyleSheetConverter::convertRuleOffsetShares(VKParaAttribs *record,
                                                       const QuarkParagraphExtras *extras,
                                                       double pointSize) {
  if (record == nullptr || extras == nullptr || (record->ruleAbove == 0 && record->ruleBelow == 0))
    return;
  double leading = record->leading;
  // A record without an automatic-leading factor takes the usual 120%: a
  // factor of 0 would make the leading 0 and pull the rule up by a whole
  // point size.
  if (leading == -1) leading = pointSize * (record->autoLeading != 0 ? record->autoLeading : 1.2);
  const double gap = leading - pointSize;
  if (record->ruleAbove != 0 && (extras->ruleOffsetShares & 1) != 0)
    record->ruleAboveOffset = pointSize * 0.75 + gap * record->ruleAboveOffset;
  if (record->ruleBelow != 0 && (extras->ruleOffsetShares & 2) != 0)
    record->ruleBelowOffset = pointSize * 0.25 + gap * record->ruleBelowOffset;
}

int32_t QuarkStyleSheetConverter::convertParaStyleSheet(int32_t index) {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  auto *sheet = styles.styleSheets && index >= 0 && index < styles.styleSheets.get()->count()
                    ? dynamic_cast<VKParaStyle *>(styles.styleSheets.get()->objectAtIndex(index))
                    : nullptr;
  if (sheet == nullptr || document.dataRec == nullptr) return 0;
  VKStylesGroup *group = styleGroup(&document.dataRec->paragraphStyleGroup, kVKStyleParagraph);
  if (group == nullptr ||
      group->record.styles.get()->objectForKey(sheet->record.values[0]) != nullptr)
    return 0;
  QuarkStyleSheetExtras &extras = styles.styleSheetExtras[static_cast<size_t>(index)];
  VKParaAttribs &paragraph = sheet->record.paragraphAttributes;
  auto style = VKRef<VKStyle>::adopt(new VKStyle());
  VKStyleRec &rec = style.get()->record;
  VKInitStyleRecord(document.dataRec, &rec);
  rec.kind = kVKStyleParagraph;
  rec.Self = sheet->record.values[0];
  rec.Name = copyOf(sheet->record.name);
  // A sheet that names itself as its base would make its based-on chain a
  // loop; it is based on nothing.
  if (VKParaStyle *parent = paraStyleSheetById(extras.basedOn);
      parent != nullptr && parent != sheet && parent->record.name) {
    rec.BasedOn = parent->record.values[0];
    rec.basedOnName = copyOf(parent->record.name);
  }
  // A next style that names no sheet is "[No paragraph style]". The next
  // style is kept in the style record (its id and name), where the styles of
  // every reader keep it and the package writer takes it from (resolving a
  // name that escapes differently, else the id), rather than as a
  // "NextStyle" entry of the attribute dictionary.
  VKParaStyle *next = paraStyleSheetById(extras.nextStyle);
  if (next != nullptr && next->record.name) {
    rec.NextStyle = next->record.values[0];
    rec.nextStyleName = copyOf(next->record.name);
  } else {
    rec.NextStyle = group->record.noStyleID != 0 ? group->record.noStyleID : -1;
    rec.nextStyleName = VKRef<VKString>::adopt(new VKString(kNoParagraphStyle));
  }
  rec.parentLink.ownerID = group->record.rootGroupID;
  rec.parentLink.value = group->record.rootGroupID;
  for (double &offset : paragraph.borderOffsets) offset = 0;
  formats_.applyHJSet(&paragraph, &extras.paragraph);
  formats_.bindListStyle(&paragraph, &extras.paragraph);
  formats_.applyOpenTypeFeatures(&sheet->record.characterAttributes, &extras.character);
  convertRuleOffsetShares(&paragraph, &extras.paragraph,
                          sheet->record.characterAttributes.pointSize);
  extras.paragraph.ruleOffsetShares = 0;
  VKBinaryDict *dictionary = nullptr;
  VKWriteParagraphStyleAttributes(nullptr, &paragraph, &dictionary);
  VKWriteCharacterStyleAttributes(nullptr, &sheet->record.characterAttributes, &dictionary);
  rec.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
  group->record.styles.get()->setObjectForKey(style.get(), rec.Self, kVKValueTypeObject, 0);
  return 0;
}

void QuarkStyleSheetConverter::convertListStyles() {
  QuarkStyleLists &styles = styleLists_;
  styles.tocLists.clear();
  const VKArray *lists = styles.listStyles.get();
  if (lists == nullptr) return;
  for (int64_t index = 0; index < lists->count(); ++index) {
    const auto *list = dynamic_cast<const VKListStyle *>(lists->objectAtIndex(index));
    if (list == nullptr) continue;
    const VKListStyleRec &rec = list->record;
    QuarkTOCList toc;
    if (rec.name) toc.name = rec.name.get()->uniString();
    toc.listIndex = static_cast<int32_t>(index);
    toc.alphabetical = rec.flag;
    toc.slotCount = rec.entriesInUse;
    // Each level: the paragraph style sheet it collects, its level, how
    // page numbers follow, a word kept as it is and the sheet that formats it.
    for (int level = 0; level < kVKListStyleEntryCount && level < 32; ++level) {
      const VKListStyleEntry &entry = rec.entries[level];
      QuarkTOCList::Slot &slot = toc.slots[level];
      slot.paraStyleSheetId = entry.first;
      slot.level = entry.byteValues[0];
      slot.numbering = entry.byteValues[1];
      slot.unused = entry.shortValue;
      slot.formatStyleSheetId = entry.last;
    }
    styles.tocLists.push_back(toc);
  }
}

// Each list becomes a table-of-contents style. QuarkXPress also gives each
// style a constant 2 and each entry a second separator "; " with a flag set;
// InDesign keeps the same three values beside its TOC styles (its reader
// passes them over), and neither the model's style nor its entry has a place
// for them: the constant is not the numbered-paragraphs setting (InDesign
// stores that separately), and the entry has one separator only. They are
// not kept. An entry names its paragraph styles by name, as the package
// refers to them, so the sheets' ids and the page-number and separator
// character styles (none) have no field of their own; a style's list number
// is kept in the reader's map from list number to style, which is where
// generated stories look it up, and its entry count is its entry list's.
int32_t QuarkStyleSheetConverter::convertListsToTOCStyles() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  if (document.dataRec == nullptr) return 0;
  if (document.dataRec->tocStyles == nullptr) document.dataRec->tocStyles = new VKBinaryDict();
  // The title is "Contents" in the interface language.
  char contentsWord[kVKCStringBufferSize] = {};
  VKLocalizedCString(&kVKLocalizedContents, contentsWord);
  auto contents = VKRef<VKString>::adopt(new VKString(contentsWord));
  const auto addStyle = [&](const QuarkTOCList *list) {
    auto style = VKRef<VKTOCStyle>::adopt(new VKTOCStyle());
    VKTOCStyleRec &rec = style.get()->record;
    rec.Self = VKNextObjectID(document.dataRec);
    rec.Title = copyOf(contents);
    rec.switches = kVKTOCCreateBookmarks | kVKTOCSetStoryDirection;
    rec.StoryDirection = 1;  // horizontal
    rec.readerValue = 2;
    // The style record has no list-number field: the number goes into this
    // map, by which the story conversion finds the style of a generated list.
    styles.tocStylesByList[list != nullptr ? list->listIndex + 1 : -1] = rec.Self;
    if (list != nullptr) {
      rec.Name = stringOf(list->name);
      rec.entries = VKRef<VKArray>::adopt(new VKArray());
      for (const QuarkTOCList::Slot &slot : list->slots) {
        if (slot.paraStyleSheetId < 0) continue;
        auto entry = VKRef<VKTOCStyleEntry>::adopt(new VKTOCStyleEntry());
        VKTOCStyleEntryRec &item = entry.get()->record;
        VKParaStyle *named = paraStyleSheetById(slot.paraStyleSheetId);
        item.Name = named != nullptr && named->record.name
                        ? copyOf(named->record.name)
                        : VKRef<VKString>::adopt(new VKString(kNoParagraphStyle));
        item.Level = slot.level + 1;
        item.SortAlphabet = list->alphabetical;
        item.PageNumberPosition = slot.numbering == 1 ? 0 : slot.numbering == 2 ? 1 : 2;
        VKParaStyle *format = paraStyleSheetById(slot.formatStyleSheetId);
        item.FormatStyle = format != nullptr && format->record.name
                               ? copyOf(format->record.name)
                               : VKRef<VKString>::adopt(new VKString(kNoParagraphStyle));
        item.Separator = VKRef<VKString>::adopt(new VKString("\t"));
        // The entry's closing fields: the second separator text and the flag.
        // Its sheets are named, not numbered: the entry record keeps no ids.
        item.readerText = VKRef<VKObject>::adopt(new VKString("; "));
        item.readerValues[1] = 1;
        rec.entries.get()->addObject(entry.get());
      }
    }
    document.dataRec->tocStyles->setObjectForKey(style.get(), rec.Self, kVKValueTypeObject, 0);
  };
  addStyle(nullptr);
  for (const QuarkTOCList &list : styles.tocLists) {
    if (list.slotCount != 0) addStyle(&list);
  }
  return 0;
}

int32_t QuarkStyleSheetConverter::readFootnoteOptions() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  if (styles.footnoteStyles.empty() || document.dataRec == nullptr) return 0;
  const QuarkFootnoteStyle &style = styles.footnoteStyles.front();
  QuarkFootnoteOptions &options = styles.footnoteOptions;
  options.markerPosition = style.markerPosition == 1 ? 2 : style.markerPosition == 2 ? 0 : 1;
  options.numberingStyle = 4;
  for (const QuarkBulletNumberingStyle &numbering : styles.bulletNumberingStyles) {
    if (numbering.id != style.numberingStyleId) continue;
    switch (numbering.numberFormat) {
      case 1:
      case 46:
      case 47:
        options.numberingStyle = 0;
        break;
      case 2:
        options.numberingStyle = 1;
        break;
      case 3:
        options.numberingStyle = 2;
        break;
      case 4:
        options.numberingStyle = 3;
        break;
      case 10:
      case 11:
        options.numberingStyle = 6;
        break;
      default:
        options.numberingStyle = 4;
        break;
    }
    break;
  }
  options.textStyleId = style.textStyleId;
  options.RestartNumbering = style.restart;
  options.StartAt = std::max(1, style.startAt);
  options.markerStyleId = style.markerStyleId;
  options.hasPrefix = !style.prefix.empty();
  options.hasSuffix = !style.suffix.empty();
  options.hasSeparatorText = !style.separator.empty();
  options.Prefix = style.prefix;
  options.Suffix = style.suffix;
  options.SeparatorText = style.separator;
  if (!styles.footnoteSeparators.empty()) {
    const QuarkFootnoteSeparator &separator = styles.footnoteSeparators.front();
    options.flags |= 0x4 | 0x20;
    options.RuleLineWeight = separator.ruleWeight > 0 ? separator.ruleWeight : 1.0;
    options.RuleType = separator.ruleType;
    options.RuleColor = separator.ruleColor < 0 ? 1 : separator.ruleColor;
    options.RuleTint = separator.ruleTint > 0 ? separator.ruleTint : 100;
    options.RuleLeftIndent = separator.ruleLeftIndent;
    options.ContinuingRuleLineWeight =
        separator.continuingRuleWeight > 0 ? separator.continuingRuleWeight : 1.0;
    options.ContinuingRuleType = separator.continuingRuleType;
    options.ContinuingRuleColor =
        separator.continuingRuleColor < 0 ? 1 : separator.continuingRuleColor;
    options.ContinuingRuleTint =
        separator.continuingRuleTint > 0 ? separator.continuingRuleTint : 100;
    options.ContinuingRuleLeftIndent = separator.continuingRuleLeftIndent;
    options.SpaceBetween = 0;
    options.Spacer = 0;
  }

  // The model's footnote options.
  VKFootnoteOption &model = document.dataRec->footnoteOption;
  model.StartAt = options.StartAt;
  const auto replace = [](VKString **field, bool present, const std::u16string &text) {
    VKReleaseAndNull(field);
    if (present) *field = new VKString(text.data(), static_cast<int64_t>(text.size()));
  };
  replace(&model.Prefix, options.hasPrefix, options.Prefix);
  replace(&model.Suffix, options.hasSuffix, options.Suffix);
  replace(&model.separatorText, options.hasSeparatorText, options.SeparatorText);
  // The text and marker styles by the names of their style sheets, which the
  // model's footnote options keep; a marker style of -1 is none.
  if (VKParaStyle *textStyle = paraStyleSheetById(options.textStyleId);
      textStyle != nullptr && textStyle->record.name) {
    VKReleaseAndNull(&model.FootnoteTextStyle);
    model.FootnoteTextStyle = textStyle->record.name.get()->copy();
  }
  if (VKCharStyle *markerStyle =
          options.markerStyleId != -1 ? charStyleSheetById(options.markerStyleId) : nullptr;
      markerStyle != nullptr && markerStyle->record.name) {
    VKReleaseAndNull(&model.FootnoteMarkerStyle);
    model.FootnoteMarkerStyle = markerStyle->record.name.get()->copy();
  }
  model.FootnoteNumberingStyle = options.numberingStyle;
  model.RestartNumbering = options.RestartNumbering;
  model.markerPosition = options.markerPosition;
  if ((options.flags & 0x4) != 0) {
    model.flags |= VKFootnoteOption::kRuleOn | VKFootnoteOption::kContinuingRuleOn;
    model.RuleLineWeight = options.RuleLineWeight;
    model.RuleType = options.RuleType;
    model.RuleColor = options.RuleColor;
    model.RuleTint = options.RuleTint;
    model.RuleLeftIndent = options.RuleLeftIndent;
    model.ContinuingRuleLineWeight = options.ContinuingRuleLineWeight;
    model.ContinuingRuleType = options.ContinuingRuleType;
    model.ContinuingRuleColor = options.ContinuingRuleColor;
    model.ContinuingRuleTint = options.ContinuingRuleTint;
    model.ContinuingRuleLeftIndent = options.ContinuingRuleLeftIndent;
    model.SpaceBetween = 0;
    model.Spacer = 0;
  }
  return 0;
}

}  // namespace vkReader
