// Generated styles in the document, shared between equal records; story
// range attributes; list labels as bullet lists.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/styles/VKBulletStyle.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"
#include "engine/pdf/reconstruct/text/testing/VKPDFGeneratedStylesTesting.h"

namespace {

using ardix::testing::charRecord;
using ardix::testing::GeneratedStylesDocument;
using ardix::testing::paraRecord;
using ardix::testing::setUniStr64;

// Attribute ids of the values the tests read.
constexpr int32_t kDropCapCharacters = 6925;
constexpr int32_t kDropCapLines = 6926;
constexpr int32_t kBaselineShift = 6928;
constexpr int32_t kFirstLineIndent = 6936;
constexpr int32_t kSpaceAfter = 6951;
constexpr int32_t kPosition = 6972;
constexpr int32_t kFillTint = 6978;

// The cast gives null for a null group and for an object of another class. styleOf checks for
// that, while tests that read the record straight from the result rely on the fixture having made
// the group.
VKStylesGroup *family(VKObject *group) { return dynamic_cast<VKStylesGroup *>(group); }

const VKStyle *styleOf(VKObject *group, int32_t id) {
  VKStylesGroup *styles = family(group);
  // A missing group and an unknown id both end as null, so callers assert on the pointer before
  // they read the style's record.
  return styles != nullptr ? VKStyleByID(styles->record.styles.get(), id) : nullptr;
}

std::string nameOf(const VKStyle *style) {
  // A null or unnamed style reads as an empty string, so a name comparison fails with readable
  // text instead of crashing.
  return style != nullptr && style->record.Name ? style->record.Name->cString() : "";
}

// The number stored under id, or NaN when the style's dictionary lacks it.
double attribute(const VKStyle *style, int32_t id) {
  double value = 0;
  // The returned pointer, not the value, tells whether the id is stored, which keeps a stored 0
  // apart from a missing entry. NaN equals nothing, so EXPECT_EQ on a missing attribute fails and
  // std::isnan can assert its absence.
  if (style == nullptr || VKGetAttribute(style->record.attributes.get(), id, &value) == nullptr) {
    return std::nan("");
  }
  return value;
}

// The context's character records: a list of the given records in order.
template <typename Record>
void setList(VKData **slot, std::initializer_list<Record> records) {
  // The slot's earlier list is given up first, since the next line overwrites the pointer.
  VKReleaseAndNull(slot);
  *slot = new VKData(sizeof(Record), 0, 4, 4, true);
  int32_t number = 0;
  for (const Record &record : records) {
    // The pointer is into the list's own storage and is used only until the next append.
    auto *added = static_cast<Record *>((*slot)->appendElements(1, true));
    *added = record;
    // Numbers count from 1, so the record at index 0 gets number 1. This has to follow the copy,
    // which would otherwise bring in the source record's number.
    added->number = ++number;
  }
}

template <typename Record>
Record *listed(VKData *list, int index) {
  // There is no bounds check, so index must be below the list's count. The result points into the
  // list, so a styleId written through it is seen by later lookups, unlike the copy that
  // VKPDFCharAttributesAt fills.
  return reinterpret_cast<Record *>(list->bytes()) + index;
}

// True once the attribute comparisons accept two equal records.
// A record always matches itself in both comparisons.
bool recordMatchesItself(VKPDFContext *context) {
  const VKPDFCharAttributes record = charRecord("Helvetica", 10);
  return VKPDFCharAttributesMatchA(context, &record, &record) &&
         VKPDFCharAttributesMatchB(context, &record, &record);
}

TEST(VKPDFMakeCharStyle, MakesANamedStyleInTheCharacterFamily) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  VKPDFCharAttributes record = charRecord("Helvetica", 11);
  const int32_t sky = document.colorIndex("Sky Blue");
  // Tint and opacity are both 0.5 so that their product can be told from either one: 0.5 * 0.5
  // gives the stored 25, while the tint alone would give 50.
  document.setFill(&record, sky, 0.5);
  record.paint.fillAlpha = 0.5;
  record.attributeFlags = kVKPDFAttrSuperscript;
  record.baselineShift = 4;
  record.tracking = 0.05;
  const int32_t id = VKPDFMakeCharStyle(context, &record);
  ASSERT_NE(id, 0);
  const VKStyle *style = styleOf(document.data()->characterStyleGroup, id);
  ASSERT_NE(style, nullptr);
  // The name shows the tint before opacity, 50%, although 25 is stored. It lists the 4 pt baseline
  // shift but mentions neither the tracking nor the superscript flag.
  EXPECT_EQ(nameOf(style),
            "CharStyle01 Font=Helvetica, Size=11 pt, Color=Sky Blue 50%, Baseline Shift=4 pt");
  EXPECT_EQ(style->record.kind, kVKStyleCharacter);
  // The new style hangs directly under the family's root group and is based on no other style.
  EXPECT_EQ(style->record.parentLink.ownerID,
            family(document.data()->characterStyleGroup)->record.rootGroupID);
  EXPECT_EQ(style->record.BasedOn, 0);
  // Only settings that differ from the document default are stored.
  EXPECT_EQ(attribute(style, kTextPointSizeID), 11);
  // The swatch comes from the paint's second colour id, so that field has to be filled in before
  // the style is made.
  EXPECT_EQ(attribute(style, kVKUseTextFillColor), record.paint.fillColorSecondId);
  // Half opacity makes the half tint a quarter tint.
  EXPECT_EQ(attribute(style, kFillTint), 25);
  EXPECT_EQ(attribute(style, kPosition), 1);
  // The shift is in the name but not in the dictionary; the superscript is stored as position 1
  // instead. A range record does the reverse, keeping the shift and leaving position at its
  // default, as FillsTheRangeRecord checks.
  EXPECT_TRUE(std::isnan(attribute(style, kBaselineShift)));
  EXPECT_EQ(attribute(style, kKerningMethodID), 2);
}

TEST(VKPDFMakeCharStyle, RightToLeftTextAndSubscript) {
  GeneratedStylesDocument document;
  VKPDFCharAttributes record = charRecord("Arial", 9);
  // The two flags drive separate attributes: Hebrew picks language 114 and subscript picks
  // position 2, where superscript gave 1.
  record.attributeFlags = kVKPDFAttrHebrew | kVKPDFAttrSubscript;
  const VKStyle *style = styleOf(document.data()->characterStyleGroup,
                                 VKPDFMakeCharStyle(document.context(), &record));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(attribute(style, kAppliedLanguageID), 114);
  EXPECT_EQ(attribute(style, kPosition), 2);
  // Without fill the text takes the None swatch.
  EXPECT_EQ(attribute(style, kVKUseTextFillColor), document.data()->noneSwatchID);
}

TEST(VKPDFMakeCharStyle, WithoutADocumentNothingIsMade) {
  // This context has reconstruction state but no document, so the calls below get past a null
  // check on the context and must still answer 0.
  VKPDFReconstructionContext context;
  VKPDFCharAttributes record = charRecord("Helvetica", 12);
  VKPDFParaAttributes paragraph = paraRecord(10, 0);
  EXPECT_EQ(VKPDFMakeCharStyle(&context, &record), 0);
  EXPECT_EQ(VKPDFMakeParaStyle(&context, &paragraph), 0);
  EXPECT_EQ(VKPDFMakeCharStyle(nullptr, &record), 0);
  EXPECT_EQ(VKPDFFindMatchingCharStyle(nullptr, &record), 0);
  EXPECT_EQ(VKPDFFindMatchingParaStyle(&context, nullptr), 0);
  // Refused calls must leave the style count alone as well as return 0.
  EXPECT_EQ(context.reconstruction->charStyleCount, 0);
}

// Makes the style of the listed record at index, as the story builder does.
int32_t styleListed(VKPDFContext *context, int32_t index) {
  VKPDFCharAttributes record;
  // An index with no record answers 0, the same value as a style that could not be made.
  if (!VKPDFCharAttributesAt(context, index, &record)) return 0;
  const int32_t id = VKPDFMakeCharStyle(context, &record);
  VKPDFCharAttributeStore *list = context->reconstruction->charAttributes;
  // The style was made from a copy of the record, so its id has to be written back to the store.
  // Without this step later records would find no styled record to match.
  list->setStyleId(index, id);
  return id;
}

void setCharList(VKPDFContext *context, std::initializer_list<VKPDFCharAttributes> records) {
  // Records are added to whatever the context already lists, whereas setList replaces the list, so
  // indexes start at 0 only on a fresh context.
  for (const VKPDFCharAttributes &record : records) VKPDFAppendCharAttributes(context, record);
}

TEST(VKPDFFindMatchingCharStyle, ARecordListedUnderItsNumberKeepsItsStyle) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  setCharList(context, {charRecord("Helvetica", 12), charRecord("Times", 8)});
  const int32_t id = styleListed(context, 0);
  ASSERT_NE(id, 0);
  VKPDFCharAttributes first;
  ASSERT_TRUE(VKPDFCharAttributesAt(context, 0, &first));
  EXPECT_EQ(first.styleId, id);
  EXPECT_EQ(VKPDFFindMatchingCharStyle(context, &first), id);
  // Making a style for a record that already has one returns the same id and adds nothing.
  EXPECT_EQ(VKPDFMakeCharStyle(context, &first), id);
  // Under another number, the styled record that matches answers.
  first.number = 2;
  // Number 2 belongs to the Times record, which has other values and no style yet, so the answer
  // can only come from comparing values with the styled Helvetica record.
  EXPECT_EQ(VKPDFFindMatchingCharStyle(context, &first), id);
  EXPECT_EQ(context->reconstruction->charStyleCount, 1);
}

TEST(VKPDFFindMatchingCharStyle, TheNoStyleIdCountsAsNoStyle) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  // The id is taken from the family itself, and the assertion below makes sure it differs from 0,
  // which would test nothing beyond an unstyled record.
  const int32_t noStyle = family(document.data()->characterStyleGroup)->record.noStyleID;
  ASSERT_NE(noStyle, 0);
  VKPDFCharAttributes record = charRecord("Helvetica", 12);
  record.styleId = noStyle;
  setCharList(context, {record, record});
  VKPDFCharAttributes second;
  ASSERT_TRUE(VKPDFCharAttributesAt(context, 1, &second));
  // With number 1 the record points at the first listed one, which also carries the no-style id.
  // Both ways to a style, by number and by equal values, then lead to that id, and each has to
  // pass over it before a new style is made.
  second.number = 1;
  const int32_t id = VKPDFMakeCharStyle(context, &second);
  EXPECT_NE(id, 0);
  EXPECT_NE(id, noStyle);
}

TEST(VKPDFFindMatchingCharStyle, EqualRecordsShareOneStyle) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  // Sharing rests on these comparisons, so the test stops here if equal records are not accepted,
  // rather than failing later on ids.
  ASSERT_TRUE(recordMatchesItself(context));
  VKPDFCharAttributes stroked = charRecord("Helvetica", 12);
  stroked.paint.strokeColorId = 3;  // stroke colours are not compared by default
  setCharList(context, {charRecord("Helvetica", 12), charRecord("Helvetica", 14), stroked});
  const int32_t first = styleListed(context, 0);
  EXPECT_NE(first, 0);
  // Size 14 against 12 is enough for a style of its own.
  EXPECT_NE(styleListed(context, 1), first);
  EXPECT_EQ(styleListed(context, 2), first);
  // Three records give two styles: the stroked one at index 2 took the id of index 0.
  EXPECT_EQ(context->reconstruction->charStyleCount, 2);
}

TEST(VKPDFFindMatchingParaStyle, EqualRecordsShareOneStyle) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  const VKPDFParaAttributes probe = paraRecord(10, 0);
  ASSERT_TRUE(VKPDFParaAttributesMatchA(context, &probe, &probe));
  VKPDFParaAttributes indented = paraRecord(10, 0);
  indented.paragraph.leftIndent = 20;
  // The third record differs from the first only in paraRecord's second argument, 12 against 0,
  // and is still expected to share its style. The left indent of 20 sets the second one apart.
  setList(&context->reconstruction->paraAttributes,
          {paraRecord(10, 0), indented, paraRecord(10, 12)});
  VKData *list = context->reconstruction->paraAttributes;
  for (int index = 0; index < 3; ++index) {
    VKPDFParaAttributes *record = listed<VKPDFParaAttributes>(list, index);
    // The id goes straight into the listed record, so the next pass can find this style when it
    // compares values.
    record->styleId = VKPDFMakeParaStyle(context, record);
  }
  EXPECT_NE(listed<VKPDFParaAttributes>(list, 1)->styleId,
            listed<VKPDFParaAttributes>(list, 0)->styleId);
  EXPECT_EQ(listed<VKPDFParaAttributes>(list, 2)->styleId,
            listed<VKPDFParaAttributes>(list, 0)->styleId);
}

TEST(VKPDFMakeParaStyle, MakesANamedStyleWithTheParagraphSettings) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  VKPDFParaAttributes record = paraRecord(10, 14);
  record.paragraph.alignment = 1;
  record.paragraph.leftIndent = 18;
  record.paragraph.spaceAfter = 6;
  // Of these values the style is checked for one drop cap character over 3 lines; the name gives
  // only the character count.
  record.paragraph.dropCap = {1, 30, 0, 1, 3, 10};
  const int32_t id = VKPDFMakeParaStyle(context, &record);
  const VKStyle *style = styleOf(document.data()->paragraphStyleGroup, id);
  ASSERT_NE(style, nullptr);
  // The space after of 6 is stored in the style but does not appear in its name.
  EXPECT_EQ(nameOf(style),
            "ParaStyle01 Leading=14 pts, Align=Centered, LeftIndent=18 pt, DropCaps=1");
  EXPECT_EQ(style->record.kind, kVKStyleParagraph);
  EXPECT_EQ(attribute(style, kTextJustificationID), 1);
  EXPECT_EQ(attribute(style, kTextLeftIndentID), 18);
  EXPECT_EQ(attribute(style, kSpaceAfter), 6);
  EXPECT_EQ(attribute(style, kDropCapCharacters), 1);
  EXPECT_EQ(attribute(style, kDropCapLines), 3);
  // Without a list label the list type is left out of the dictionary altogether, not stored as 0.
  EXPECT_TRUE(std::isnan(attribute(style, kListType)));
}

TEST(VKPDFMakeParaStyle, ArabicParagraphsRunRightToLeft) {
  GeneratedStylesDocument document;
  VKPDFParaAttributes record = paraRecord(10, 0);
  record.paragraph.rightToLeftMark = kVKPDFParagraphArabic | kVKPDFParagraphHebrew;
  const VKStyle *style = styleOf(document.data()->paragraphStyleGroup,
                                 VKPDFMakeParaStyle(document.context(), &record));
  ASSERT_NE(style, nullptr);
  // Both marks are set and Arabic decides: the language is 115, not the 114 that Hebrew text gets
  // in the character style test.
  EXPECT_EQ(attribute(style, kAppliedLanguageID), 115);
  EXPECT_EQ(attribute(style, kTextJustificationID), 2);
  EXPECT_EQ(attribute(style, kParagraphDirection), 1);
  EXPECT_EQ(attribute(style, kComposerID), 8312);
}

// A paragraph record with a bullet label hanging 18 points left of its text.
struct LabelledParagraph {
  LabelledParagraph() {
    record = paraRecord(10, 0);
    record.paragraph.leftIndent = 0;
    // The list starts with one element, so the entry can be filled through bytes() without an
    // append.
    label = new VKData(sizeof(VKPDFListLabel), 1, 0, 1, true);
    auto *entry = reinterpret_cast<VKPDFListLabel *>(label->bytes());
    entry->attributeNumber = 3;
    entry->objectId = 5000;
    entry->offset = -18;
    entry->fixedIndent = 7.2;
    record.paragraph.listLabel = label;
  }
  // The struct holds the reference that came with new and gives it up here. It must outlive each
  // use of its record, and a copy of it would release the same label twice.
  ~LabelledParagraph() { label->release(); }
  VKPDFParaAttributes record;
  VKData *label;
};

TEST(VKPDFApplyListLabel, ALabelMakesABulletListWithAHangingFirstLine) {
  GeneratedStylesDocument document;
  VKPDFContext *context = document.context();
  LabelledParagraph labelled;
  VKParaAttribs paragraph;
  // Indents other than 0 show that the label's offset is added to what the paragraph has and does
  // not replace it.
  paragraph.firstLineIndent = 2;
  paragraph.leftIndent = 4;
  VKPDFApplyListLabel(context, &labelled.record, &paragraph);
  EXPECT_EQ(paragraph.listNumber, 3);
  EXPECT_EQ(paragraph.listKind, kVKParagraphListBullets);
  EXPECT_EQ(paragraph.numberingContinue, 1);
  EXPECT_EQ(paragraph.numberingStartAt, 1);
  // The offset of -18 is added to the first line, 2 - 18 = -16, and taken from the left indent, 4
  // + 18 = 22. The two add up to 6 before and after, so the first line starts where it did while
  // the following lines move right by 18.
  EXPECT_EQ(paragraph.firstLineIndent, -16);
  EXPECT_EQ(paragraph.leftIndent, 22);
  ASSERT_NE(context->reconstruction->bulletStyles, nullptr);
  ASSERT_EQ(context->reconstruction->bulletStyles->count(), 1);
  auto *bullet =
      dynamic_cast<VKBulletStyle *>(context->reconstruction->bulletStyles->objectAtIndex(0));
  ASSERT_NE(bullet, nullptr);
  // The paragraph points into the record of a bullet held by the bulletStyles list, so that list
  // has to live as long as the paragraph uses the definition.
  EXPECT_EQ(paragraph.listDefinition, &bullet->record);
  EXPECT_EQ(bullet->record.position, 0);
  EXPECT_EQ(bullet->record.listNumber, 3);
  EXPECT_EQ(bullet->record.bulletChar, 0x2022);
  EXPECT_STREQ(bullet->record.bulletText->cString(), "\u2022");
  EXPECT_STREQ(bullet->record.textAfter->cString(), "^t");
  EXPECT_STREQ(bullet->record.numberingExpression->cString(), "^#^t");
  EXPECT_EQ(bullet->record.bulletsCharacterStyle, -1);
  // The bullet keeps the label's offset with its sign, apart from the change made to the
  // paragraph's indents.
  EXPECT_EQ(bullet->record.indent, -18);

  // The next label's definition takes the next position; a record without
  // label changes nothing.
  VKPDFApplyListLabel(context, &labelled.record, &paragraph);
  EXPECT_EQ(dynamic_cast<VKBulletStyle *>(context->reconstruction->bulletStyles->objectAtIndex(1))
                ->record.position,
            1);
  VKParaAttribs plain;
  const VKPDFParaAttributes unlabelled = paraRecord(10, 0);
  VKPDFApplyListLabel(context, &unlabelled, &plain);
  EXPECT_EQ(plain.listKind, 0);
  EXPECT_EQ(plain.listDefinition, nullptr);
}

TEST(VKPDFMakeParaStyle, ALabelledParagraphStyleIsABulletList) {
  GeneratedStylesDocument document;
  LabelledParagraph labelled;
  const VKStyle *style = styleOf(document.data()->paragraphStyleGroup,
                                 VKPDFMakeParaStyle(document.context(), &labelled.record));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(attribute(style, kListType), 1);
  const VKAttributeValue *bullet =
      VKGetAttribute(style->record.attributes.get(), kBulletChar, nullptr);
  ASSERT_NE(bullet, nullptr);
  // The character sits in the second half of a pair, so it is read from the attribute value itself
  // and not through the helper that returns a single number.
  EXPECT_EQ(bullet->value.pair[1], 0x2022);
  // The same arithmetic as in VKPDFApplyListLabel, now from a left indent of 0: the first line
  // gets -18 and the left indent 0 + 18 = 18.
  EXPECT_EQ(attribute(style, kFirstLineIndent), -18);
  EXPECT_EQ(attribute(style, kTextLeftIndentID), 18);
}

TEST(VKPDFCharAttribsFromRecord, FillsTheRangeRecord) {
  GeneratedStylesDocument document;
  VKDocumentDataRec *data = document.data();
  VKPDFCharAttributes record = charRecord("Helvetica", 11);
  // The font is changed in a copy, and the record is then pointed at the font made from it, so the
  // one charRecord supplied is not altered.
  VKPDFRunFont font = *record.font;
  setUniStr64(&font.secondName, "Bold");
  font.fontID = 77;
  record.font = ardix::testing::testFont(font);
  record.tracking = 0.02;
  record.baselineShift = 2;
  record.attributeFlags = kVKPDFAttrSuperscript;
  record.languageNumber = 269;
  document.setFill(&record, document.blackIndex(), 1);
  record.paint.fillAlpha = 0.5;
  // The stroke bit is added with |= so that the fill set up by setFill stays in force.
  record.paint.flags |= kVKPDFPaintStroke;
  record.paint.strokeColorSecondId = data->blackSwatchID;
  record.paint.strokeTint = 0.5;
  record.paint.strokeWidth = 0;
  VKCharAttribs character;
  VKPDFCharAttribsFromRecord(data, &character, &record);
  EXPECT_EQ(character.appliedFont, 77);
  ASSERT_TRUE(character.fontStyleName);
  EXPECT_STREQ(character.fontStyleName->cString(), "Bold");
  EXPECT_EQ(character.pointSize, 11);
  EXPECT_EQ(character.tracking, 0.02);
  EXPECT_EQ(character.kerningMethod, 2);
  EXPECT_EQ(character.baselineShift, 2);
  // The superscript flag does not reach a range: position stays at the document default and the
  // shift of 2 is kept as a plain number.
  EXPECT_EQ(character.position, data->defaultCharAttribs.position);
  EXPECT_EQ(character.appliedLanguage, 269);
  // No opacity scaling in a range; the stroke flag alone decides.
  EXPECT_EQ(character.fillColor, data->blackSwatchID);
  // A tint of 1 gives 100 even though fillAlpha is 0.5; the stroke tint of 0.5 likewise becomes
  // 50.
  EXPECT_EQ(character.fillTint, 100);
  EXPECT_EQ(character.strokeColor, data->blackSwatchID);
  EXPECT_EQ(character.strokeTint, 50);
  // A stroke width of 0 does not give a weight of 0; the document default stands in for it.
  EXPECT_EQ(character.strokeWeight, data->defaultCharAttribs.strokeWeight);

  // Only the flags are cleared. The record still holds its colours, tints and language 269, so the
  // None swatches and the -1 values below must come from the missing paint bits.
  record.paint.flags = 0;
  record.attributeFlags = kVKPDFAttrArabic;
  // The same range record is filled again, so values left from the first call would show up in the
  // checks below.
  VKPDFCharAttribsFromRecord(data, &character, &record);
  EXPECT_EQ(character.fillColor, data->noneSwatchID);
  EXPECT_EQ(character.fillTint, -1);
  EXPECT_EQ(character.strokeColor, data->noneSwatchID);
  EXPECT_EQ(character.strokeWeight, -1);
  // The Arabic flag outranks the record's own language number, which is still 269.
  EXPECT_EQ(character.appliedLanguage, 115);
  // The direction is compared by its name in the enumeration table, so the test does not depend on
  // the stored number.
  EXPECT_STREQ(
      VKEnumValueName(vkIDMLEnumTable::kCharacterDirectionOptions, character.characterDirection),
      "RightToLeftDirection");

  // Without a record the range keeps the document default.
  VKPDFCharAttribsFromRecord(data, &character, nullptr);
  // The range last held the None swatch and Arabic text, so these checks also show that a null
  // record resets earlier values.
  EXPECT_EQ(character.pointSize, data->defaultCharAttribs.pointSize);
  EXPECT_EQ(character.fillColor, data->defaultCharAttribs.fillColor);
}

}  // namespace
