// Generated character and paragraph styles: each attribute record that is
// used gets a style in the document, shared by the records that are alike
// under the style criteria; the model's character record of a story range
// filled from a record; list labels as bullet-list settings.

#include "engine/pdf/reconstruct/text/VKPDFGeneratedStyles.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphRecord.h"

#include <new>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKBulletStyle.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFAttributeIndex.h"
#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"

namespace {

// "ParagraphDirection" counts from left-to-right (0); "CharacterDirection"
// from the default direction (0, then 1 left to right, 2 right to left).
constexpr int32_t kRightToLeftDirection = 1;
constexpr int32_t kRightToLeftCharacters = 2;
constexpr int32_t kRightAlign = 2;
constexpr int32_t kNaskhKashidaJustificationFrac = 6;
constexpr int32_t kDefaultScriptJustification = 0;
constexpr int32_t kPositionSuperscript = 1;
constexpr int32_t kPositionSubscript = 2;
constexpr int32_t kKerningMethod = 2;
// Bits 5-6 of the character flag word as every reader sets them for new text.
constexpr uint32_t kNewTextComposerMask = 0x60;
constexpr uint32_t kNewTextComposerBits = 0x20;
constexpr double kFullPercent = 100;
constexpr char16_t kBulletUnits[] = {u'\u2022'};
constexpr int32_t kBulletCharacter = 0x2022;
constexpr uint16_t kBulletStyleFlag = 1;

// The family's id of its style without formatting; 0 when the family was
// never made.
int32_t noStyleID(const VKObject *family) {
  const auto *group = dynamic_cast<const VKStylesGroup *>(family);
  return group != nullptr ? group->record.noStyleID : 0;
}

// A record's style-id slot names a generated style: neither 0 nor the
// family's style without formatting.
bool hasStyle(int32_t styleId, int32_t noStyle) { return styleId != 0 && styleId != noStyle; }

// The records of a context list, or null when the list does not hold them.
template <typename Record>
Record *listRecords(VKData *list, int64_t *count) {
  *count = 0;
  if (list == nullptr || list->elementSize() != static_cast<int64_t>(sizeof(Record)))
    return nullptr;
  *count = list->count();
  return reinterpret_cast<Record *>(list->bytes());
}

// The first record of the list, other than the record itself, that carries a
// style and passes both comparisons; the record's own style when the list
// holds it under its number elsewhere. A record without a style of its own
// (what the story builder asks about) is looked up in the buckets.
template <typename Record, typename Match, typename Lookup>
int32_t findMatchingStyle(VKPDFContext *context, VKData *list, const Record *record,
                          int32_t noStyle, Match matchA, Match matchB, Lookup lookup) {
  int64_t count = 0;
  Record *entries = listRecords<Record>(list, &count);
  if (entries == nullptr || record == nullptr) return 0;
  if (!hasStyle(record->styleId, noStyle)) {
    const int32_t found = lookup(context, record, noStyle);
    return found >= 0 ? entries[found].styleId : 0;
  }
  for (int64_t index = 0; index < count; ++index) {
    const Record *entry = &entries[index];
    if (entry == record) continue;
    if (hasStyle(record->styleId, noStyle) && entry->number == record->number)
      return record->styleId;
    if (hasStyle(entry->styleId, noStyle) && matchA(context, entry, record) &&
        matchB(context, entry, record)) {
      return entry->styleId;
    }
  }
  return 0;
}

// The document's family of the kind, made with its style dictionary when
// missing; null when the slot holds something else or memory runs out.
VKStylesGroup *styleFamily(VKObject **slot, int32_t kind) {
  auto *group = dynamic_cast<VKStylesGroup *>(*slot);
  if (group == nullptr) {
    if (*slot != nullptr) return nullptr;
    group = new (std::nothrow) VKStylesGroup();
    if (group == nullptr) return nullptr;
    group->record.kind = kind;
    *slot = group;
  }
  if (!group->record.styles) {
    group->record.styles = VKRef<VKBinaryDict>::adopt(new (std::nothrow) VKBinaryDict());
  }
  return group->record.styles ? group : nullptr;
}

// A new style of the family under a fresh id, named, in the family's root
// group; null when it could not be stored.
VKStyle *addStyle(VKDocumentDataRec *document, VKStylesGroup *family, const VKUniStr1024 &name) {
  auto style = VKRef<VKStyle>::adopt(new (std::nothrow) VKStyle());
  auto text = VKRef<VKString>::adopt(new (std::nothrow) VKString(&name));
  if (!style || !text) return nullptr;
  VKStyleRec &record = style->record;
  VKInitStyleRecord(document, &record);
  record.kind = family->record.kind;
  record.Self = VKNextObjectID(document);
  record.Name = text;
  record.parentLink.ownerID = family->record.rootGroupID;
  record.parentLink.value = family->record.rootGroupID;
  VKBinaryDict *styles = family->record.styles.get();
  styles->setObjectForKey(style.get(), record.Self, kVKValueTypeObject, 0);
  return styles->objectForKey(record.Self) == style.get() ? style.get() : nullptr;
}

VKRef<VKString> newString(const VKUniStr64 &text) {
  VKUniStr1024 units;
  VKUniStrSetChars(&units, text.units,
                   text.count < kVKUniStr64MaxLength ? text.count : kVKUniStr64MaxLength);
  return VKRef<VKString>::adopt(new (std::nothrow) VKString(&units));
}

// The fonts, or for the range form the font id without its style word.
// The record's font name stays unset: no style or range attribute is
// converted from it, and both records are let go once written, so making
// the string for every run bought nothing.
void setFont(const VKPDFCharAttributes &record, VKCharAttribs *character) {
  const VKPDFRunFont &font = VKPDFRunFontOrEmpty(record.font);
  if (font.fontID != 0) character->appliedFont = static_cast<int32_t>(font.fontID);
  if (font.secondName.count != 0) character->fontStyleName = newString(font.secondName);
  character->pointSize = record.fontSize;
  character->horizontalScale = record.horizontalScale;
  character->verticalScale = record.verticalScale;
}

// The fill; returns the fill opacity in percent.
double setFill(const VKDocumentDataRec &document, const VKPDFPaint &paint,
               VKCharAttribs *character) {
  if ((paint.flags & kVKPDFPaintFill) == 0) {
    character->fillColor = document.noneSwatchID;
    character->fillTint = -1;
    character->overprintFill = 0;
    return kFullPercent;
  }
  character->fillColor = paint.fillColorSecondId;
  character->fillTint = kFullPercent * paint.fillTint;
  character->overprintFill = (paint.flags & kVKPDFPaintFillOverprint) != 0 ? 1 : 0;
  return kFullPercent * paint.fillAlpha;
}

void setNoStroke(const VKDocumentDataRec &document, VKCharAttribs *character) {
  character->strokeColor = document.noneSwatchID;
  character->strokeTint = -1;
  character->strokeWeight = -1;
  character->overprintStroke = 0;
}

// The stroke of a style; returns the stroke opacity in percent.
double setStyleStroke(const VKDocumentDataRec &document, const VKPDFPaint &paint,
                      VKCharAttribs *character) {
  const bool stroked = (paint.flags & kVKPDFPaintStroke) != 0 && paint.strokeColorSecondId > 0 &&
                       paint.strokeColorSecondId != document.noneSwatchID && paint.strokeTint > 0 &&
                       paint.strokeWidth > 0;
  if (!stroked) {
    setNoStroke(document, character);
    return kFullPercent;
  }
  character->strokeColor = paint.strokeColorSecondId;
  character->strokeTint = kFullPercent * paint.strokeTint;
  character->strokeWeight = paint.strokeWidth;
  character->overprintStroke = (paint.flags & kVKPDFPaintStrokeOverprint) != 0 ? 1 : 0;
  return kFullPercent * paint.strokeAlpha;
}

// The stroke of a story range: the stroke flag alone decides, and the
// weight stays the document's.
void setRangeStroke(const VKDocumentDataRec &document, const VKPDFPaint &paint,
                    VKCharAttribs *character) {
  if ((paint.flags & kVKPDFPaintStroke) == 0) {
    setNoStroke(document, character);
    return;
  }
  character->strokeColor = paint.strokeColorSecondId;
  character->strokeTint = kFullPercent * paint.strokeTint;
  character->overprintStroke = (paint.flags & kVKPDFPaintStrokeOverprint) != 0 ? 1 : 0;
}

// A tint drawn at less than full opacity is the lighter tint.
void scaleTintByOpacity(double opacity, double *tint) {
  if (opacity != kFullPercent && *tint != -1) *tint = opacity / kFullPercent * *tint;
}

// The language of right-to-left text, or 0.
int32_t rightToLeftLanguage(bool arabic, bool hebrew) {
  if (arabic) return kVKLanguageNumberArabic;
  return hebrew ? kVKLanguageNumberHebrew : 0;
}

void setRightToLeftCharacters(int32_t language, VKCharAttribs *character) {
  character->appliedLanguage = language;
  character->composer = vkComposer::kWorldReadyComposer;
  character->characterDirection = kRightToLeftCharacters;
  character->composerOptions |= kVKComposerRightToLeft;
  character->ligatures = 1;
}

int32_t characterLanguage(const VKPDFCharAttributes &record) {
  return rightToLeftLanguage((record.attributeFlags & kVKPDFAttrArabic) != 0,
                             (record.attributeFlags & kVKPDFAttrHebrew) != 0);
}

// The settings of a generated character style. The model's character
// record has no feature word, no words after it and no word after the fill
// overprint: the package writes OpenType features and overprint from their
// own fields, so no reader fills such words and generated styles set none.
void fillStyleCharacters(const VKDocumentDataRec &document, const VKPDFCharAttributes &record,
                         VKCharAttribs *character) {
  setFont(record, character);
  character->kerningMethod = kKerningMethod;
  character->tracking = 0;
  character->composerOptions =
      (character->composerOptions & ~kNewTextComposerMask) | kNewTextComposerBits;
  const double fillOpacity = setFill(document, record.paint, character);
  const double strokeOpacity = setStyleStroke(document, record.paint, character);
  scaleTintByOpacity(fillOpacity, &character->fillTint);
  scaleTintByOpacity(strokeOpacity, &character->strokeTint);
  if ((record.attributeFlags & kVKPDFAttrSubscript) != 0) {
    character->position = kPositionSubscript;
  } else if ((record.attributeFlags & kVKPDFAttrSuperscript) != 0) {
    character->position = kPositionSuperscript;
  } else {
    character->baselineShift = record.baselineShift;
  }
  if (const int32_t language = characterLanguage(record))
    setRightToLeftCharacters(language, character);
}

// Writes a style's attributes against the document defaults, or all of them
// when the document's default styles were never made.
void writeCharacterStyle(const VKDocumentDataRec &document, const VKCharAttribs &character,
                         VKStyle *style) {
  const VKCharAttribs *base =
      noStyleID(document.characterStyleGroup) != 0 ? &document.defaultCharAttribs : nullptr;
  VKBinaryDict *attributes = style->record.attributes.detach();
  VKWriteCharacterStyleAttributes(base, &character, &attributes);
  style->record.attributes = VKRef<VKBinaryDict>::adopt(attributes);
}

void fillStyleParagraph(const VKPDFParaAttributes &record, VKParaAttribs *paragraph) {
  const VKPDFLineParagraph &line = record.paragraph;
  VKPDFParaAttribsFromRecord(paragraph, &record);
  paragraph->sameParaStyleSpacing = -1;
  if (line.dropCap.active != 0) {
    paragraph->dropCapCharacters = line.dropCap.characterCount;
    paragraph->dropCapLines = line.dropCap.lineCount;
  }
}

void setRightToLeftParagraph(bool arabic, VKParaAttribs *paragraph) {
  paragraph->appliedLanguage = arabic ? kVKLanguageNumberArabic : kVKLanguageNumberHebrew;
  paragraph->paragraphJustification =
      arabic ? kNaskhKashidaJustificationFrac : kDefaultScriptJustification;
  paragraph->composer = vkComposer::kWorldReadyComposer;
  paragraph->paragraphDirection = kRightToLeftDirection;
  paragraph->characterDirection = 0;
  paragraph->justification = kRightAlign;
  paragraph->singleWordJustification = kRightAlign;
  paragraph->bulletsAlignment = kRightAlign;
  paragraph->numberingAlignment = kRightAlign;
}

const VKPDFListLabel *listLabelOf(const VKPDFParaAttributes &record) {
  const VKData *labels = record.paragraph.listLabel;
  if (labels == nullptr || labels->count() < 1 ||
      labels->elementSize() != static_cast<int64_t>(sizeof(VKPDFListLabel))) {
    return nullptr;
  }
  const auto *label = reinterpret_cast<const VKPDFListLabel *>(labels->bytes());
  return label->objectId != 0 ? label : nullptr;
}

// A bullet-list definition for the label, appended to the context's list;
// null when memory runs out.
VKBulletStyle *addBulletStyle(VKPDFContext *context, const VKPDFListLabel &label) {
  VKArray *&styles = context->reconstruction->bulletStyles;
  if (styles == nullptr) styles = new (std::nothrow) VKArray();
  auto bullet = VKRef<VKBulletStyle>::adopt(new (std::nothrow) VKBulletStyle());
  if (styles == nullptr || !bullet) return nullptr;
  VKBulletStyleRec &record = bullet->record;
  record.position = static_cast<int32_t>(styles->count());
  record.listNumber = label.attributeNumber;
  record.bulletsCharacterStyle = -1;
  record.indent = label.offset;
  record.alignment = 0;
  record.kind = kVKBulletStyleBullets;
  record.textAfter = VKRef<VKString>::adopt(new (std::nothrow) VKString("^t"));
  record.numberingFormat = kVKNumberingFormatArabic;
  record.numberingExpression = VKRef<VKString>::adopt(new (std::nothrow) VKString("^#^t"));
  record.bulletText = VKRef<VKString>::adopt(new (std::nothrow) VKString(kBulletUnits, 1));
  record.bulletChar = kBulletCharacter;
  record.flags = kBulletStyleFlag;
  if (!record.textAfter || !record.numberingExpression || !record.bulletText) return nullptr;
  const int64_t before = styles->count();
  styles->addObject(bullet.get());
  return styles->count() > before ? bullet.get() : nullptr;
}

}  // namespace

// The character records are never handed out in place: a record asked
// about is a copy, and the record listed under its number is the same one.
int32_t VKPDFFindMatchingCharStyle(VKPDFContext *context, const VKPDFCharAttributes *record,
                                   int32_t listedAs) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (context == nullptr) return 0;
  const int32_t noStyle = document != nullptr ? noStyleID(document->characterStyleGroup) : 0;
  const VKPDFCharAttributeStore *list = context->reconstruction->charAttributes;
  if (list == nullptr || record == nullptr) return 0;
  if (!hasStyle(record->styleId, noStyle)) {
    const int32_t found = VKPDFFindStyledCharAttributes(context, record, noStyle, listedAs);
    return found >= 0 ? list->styleId(found) : 0;
  }
  for (int32_t index = 0; index < list->count(); ++index) {
    if (index + 1 == record->number) return record->styleId;
    const VKPDFCharAttributes &entry = list->values(index);
    if (hasStyle(list->styleId(index), noStyle) &&
        VKPDFCharAttributesMatchA(context, &entry, record) &&
        VKPDFCharAttributesMatchB(context, &entry, record)) {
      return list->styleId(index);
    }
  }
  return 0;
}

int32_t VKPDFFindMatchingParaStyle(VKPDFContext *context, const VKPDFParaAttributes *record) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (context == nullptr) return 0;
  const int32_t noStyle = document != nullptr ? noStyleID(document->paragraphStyleGroup) : 0;
  return findMatchingStyle(context, context->reconstruction->paraAttributes, record, noStyle,
                           VKPDFParaAttributesMatchA, VKPDFParaAttributesMatchB,
                           VKPDFFindStyledParaAttributes);
}

int32_t VKPDFMakeCharStyle(VKPDFContext *context, VKPDFCharAttributes *record, int32_t listedAs) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr || record == nullptr) return 0;
  if (const int32_t found = VKPDFFindMatchingCharStyle(context, record, listedAs)) return found;
  VKStylesGroup *family = styleFamily(&document->characterStyleGroup, kVKStyleCharacter);
  if (family == nullptr) return 0;
  VKUniStr1024 name;
  VKPDFCharStyleName(context, record, &name);
  VKStyle *style = addStyle(document, family, name);
  if (style == nullptr) return 0;
  VKInitDefaultTextAttribs(document);
  VKCharAttribs character;
  VKResetCharAttribs(document, &character);
  fillStyleCharacters(*document, *record, &character);
  writeCharacterStyle(*document, character, style);
  return style->record.Self;
}

int32_t VKPDFMakeParaStyle(VKPDFContext *context, VKPDFParaAttributes *record) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr || record == nullptr) return 0;
  if (const int32_t found = VKPDFFindMatchingParaStyle(context, record)) return found;
  VKStylesGroup *family = styleFamily(&document->paragraphStyleGroup, kVKStyleParagraph);
  if (family == nullptr) return 0;
  VKUniStr1024 name;
  VKPDFParaStyleName(context, record, &name);
  VKStyle *style = addStyle(document, family, name);
  if (style == nullptr) return 0;
  VKInitDefaultTextAttribs(document);
  VKCharAttribs character;
  VKParaAttribs paragraph;
  VKResetCharAttribs(document, &character);
  VKResetParaAttribs(document, &paragraph);
  fillStyleParagraph(*record, &paragraph);
  const int32_t mark = record->paragraph.rightToLeftMark;
  const bool arabic = (mark & kVKPDFParagraphArabic) != 0;
  if (arabic || (mark & kVKPDFParagraphHebrew) != 0) {
    setRightToLeftParagraph(arabic, &paragraph);
    setRightToLeftCharacters(rightToLeftLanguage(arabic, !arabic), &character);
  }
  VKPDFApplyListLabel(context, record, &paragraph);

  const bool withBase = noStyleID(document->characterStyleGroup) != 0;
  VKBinaryDict *attributes = style->record.attributes.detach();
  VKWriteParagraphStyleAttributes(withBase ? &document->defaultParaAttribs : nullptr, &paragraph,
                                  &attributes);
  VKWriteCharacterStyleAttributes(withBase ? &document->defaultCharAttribs : nullptr, &character,
                                  &attributes);
  style->record.attributes = VKRef<VKBinaryDict>::adopt(attributes);
  return style->record.Self;
}

void VKPDFApplyListLabel(VKPDFContext *context, const VKPDFParaAttributes *record,
                         VKParaAttribs *paragraph) {
  if (context == nullptr || record == nullptr || paragraph == nullptr) return;
  const VKPDFListLabel *label = listLabelOf(*record);
  if (label == nullptr) return;
  paragraph->listNumber = label->attributeNumber;
  paragraph->listKind = kVKParagraphListBullets;
  paragraph->numberingContinue = 1;
  paragraph->numberingStartAt = 1;
  paragraph->numberingApplyRestartPolicy = 0;
  if (const VKBulletStyle *bullet = addBulletStyle(context, *label))
    paragraph->listDefinition = &bullet->record;
  paragraph->firstLineIndent += label->offset;
  paragraph->leftIndent -= label->offset;
}

void VKPDFCharAttribsFromRecord(VKDocumentDataRec *document, VKCharAttribs *character,
                                const VKPDFCharAttributes *record) {
  if (document == nullptr || character == nullptr) return;
  VKResetCharAttribs(document, character);
  if (record == nullptr) return;
  setFont(*record, character);
  character->kerningMethod = kKerningMethod;
  character->tracking = record->tracking;
  setFill(*document, record->paint, character);
  setRangeStroke(*document, record->paint, character);
  character->baselineShift = record->baselineShift;
  if (const int32_t language = characterLanguage(*record)) {
    setRightToLeftCharacters(language, character);
  } else if (record->languageNumber != 0) {
    character->appliedLanguage = record->languageNumber;
  }
}
