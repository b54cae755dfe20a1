// The text road of QuarkXPress projects on records made in the test:
// character attributes, H&J sets and list bindings, style sheets and text
// defaults, lists and footnote options, special characters, story
// conversion and frame chains.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKBulletStyle.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using vkReader::QuarkCharacterExtras;
using vkReader::QuarkPageItem;
using vkReader::QuarkParagraphExtras;

// Id that TextDocument stores as the document's noneSwatchID, so a colour of 14 in the test
// records counts as None.
constexpr int32_t kNone = 14;
// Schema kind under which paragraph runs keep their attributes. rangeValue needs it for names such
// as NumberingStartAt.
constexpr int32_t kParagraphStyleRangeKind = 258;

using quarktest::tag;

// The id a range attribute is stored under.
int32_t attributeId(int32_t kind, const char *name) {
  // The id is found by storing a dummy value under the name in a throwaway dictionary and reading
  // back the id of the stored entry. The return value is read before the dictionary is released at
  // the end of the function.
  auto scratch = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  const double number = 1;
  const uint8_t flag = 1;
  const int32_t integer = 1;
  const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kind), name);
  const int16_t shortValue = 1;
  // The setter takes an untyped pointer, so it must point at a variable of the width that the
  // schema flags announce: one byte for a boolean, two for a short, a double for a real, otherwise
  // 32 bits. The flags are tested in that order, and a name the schema lacks gives null.
  const void *value = entry == nullptr                           ? nullptr
                      : (entry->flags & kVKIDMLFlagBoolean) != 0 ? static_cast<const void *>(&flag)
                      : (entry->flags & kVKIDMLFlagShortInteger) != 0
                          ? static_cast<const void *>(&shortValue)
                      : (entry->flags & kVKIDMLFlagReal) != 0 ? static_cast<const void *>(&number)
                                                              : static_cast<const void *>(&integer);
  VKAttributeValue *stored =
      VKSetAttributeByName(scratch.get(), VKIDMLSchemaElement(kind), name, value);
  // The result is -1 when nothing was stored.
  return stored != nullptr ? stored->attributeId : -1;
}

// A value of a range attribute, or -12345 when the run has none.
double rangeValue(const VKAttributesRun *run, int32_t kind, const char *name) {
  // The value is fetched into a double, so callers compare with plain numbers. The odd -12345
  // keeps a missing attribute apart from one that is stored as 0, which the underline check in
  // StoryConversion depends on.
  double value = -12345;
  if (VKGetAttribute(run->record.attributes.get(), attributeId(kind, name), &value) == nullptr)
    return -12345;
  return value;
}

// A document with character and paragraph formats made in the test.
struct TextDocument {
  // This reference owns the document. doc below is a borrowed pointer to the same object and is
  // valid only as long as this struct lives.
  VKRef<vkReader::QuarkDocument> document;
  vkReader::QuarkDocument *doc = nullptr;

  TextDocument()
      : document(VKRef<vkReader::QuarkDocument>::adopt(
            vkReader::QuarkDocument::create(nullptr, nullptr))) {
    doc = document.get();
    doc->dataRec->noneSwatchID = kNone;
    VKInitDefaultTextAttribs(doc->dataRec);
    // Both format arrays must exist before the first add call, because addCharacterFormat and
    // addParagraphFormat use them without a null check.
    doc->styleLists.characterFormats = VKRef<VKArray>::adopt(new VKArray());
    doc->styleLists.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
  }
  // The document's data is released here while the reference still holds the document; the
  // reference itself goes only after this body has run.
  ~TextDocument() { document->releaseDocumentData(); }

  // Returns the index of the new format, which is the number that character run tables use. The
  // format and its extras are pushed together so that both lists share one index; adding to only
  // one of them would shift the tags of later formats.
  int32_t addCharacterFormat(const QuarkCharacterExtras &extras = {}, int32_t underline = 0) {
    auto format = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    format.get()->record.attributes.pointSize = 12;
    format.get()->record.attributes.underline = underline;
    doc->styleLists.characterFormats.get()->addObject(format.get());
    doc->styleLists.characterFormatExtras.push_back(extras);
    return static_cast<int32_t>(doc->styleLists.characterFormats.get()->count() - 1);
  }
  // Returns a borrowed pointer, since the array holds the format. Paragraph run tables name
  // formats by position, so the first call in a test makes format 0. As with characters, the
  // extras list must grow in step.
  VKParaAttribsRun *addParagraphFormat(const QuarkParagraphExtras &extras = {}, int32_t sheet = 0) {
    auto format = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    format.get()->record.values[1] = sheet;
    doc->styleLists.paragraphFormats.get()->addObject(format.get());
    doc->styleLists.paragraphFormatExtras.push_back(extras);
    return format.get();
  }
  // Counts the reports with one error id. A document without an error array gives 0, and entries
  // of another class are skipped.
  int64_t errorCount(int32_t id) const {
    int64_t count = 0;
    const VKArray *errors = doc->dataRec->errors;
    for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
      auto *error = dynamic_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index));
      if (error != nullptr && error->errorID == id) ++count;
    }
    return count;
  }

  // A text box holding units with its run tables.
  VKRef<QuarkPageItem> textBox(const std::u16string &units,
                               const std::vector<std::pair<int32_t, int32_t>> &characterRuns,
                               const std::vector<std::pair<int32_t, int32_t>> &paragraphRuns) {
    auto item = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(doc->dataRec));
    VKInitPageItemRecord(doc->dataRec, &item.get()->record);
    // The object id has to be drawn before linkId copies it. Chain entries made by addChainEntry
    // are later found under this same number.
    item.get()->record.Self = VKNextObjectID(doc->dataRec);
    item.get()->record.itemKind = 3;
    item.get()->quark.linkId = item.get()->record.Self;
    // The data length is in bytes, two for each unit: "one\rtwo\r" has 8 units and gives 16 bytes.
    item.get()->quark.textData = VKRef<VKData>::adopt(
        new VKData(units.data(), static_cast<int64_t>(units.size() * sizeof(char16_t))));
    // Character runs are flattened into pairs of 32-bit numbers, format and then count. {{0, 2},
    // {1, 1}} becomes 0, 2, 1, 1, which is 16 bytes.
    std::vector<int32_t> runs;
    for (const auto &[format, count] : characterRuns) runs.insert(runs.end(), {format, count});
    item.get()->quark.charRunTable =
        VKRef<VKData>::adopt(new VKData(runs.data(), static_cast<int64_t>(runs.size() * 4)));
    runs.clear();
    // Paragraph runs take three numbers each, the third being 0 here. {{0, 4}, {0, 4}} becomes 0,
    // 4, 0, 0, 4, 0, which is 24 bytes.
    for (const auto &[format, count] : paragraphRuns) runs.insert(runs.end(), {format, count, 0});
    item.get()->quark.paraRunTable =
        VKRef<VKData>::adopt(new VKData(runs.data(), static_cast<int64_t>(runs.size() * 4)));
    return item;
  }
  // The story is looked up in the document's table by the id of the linked one, so a test also
  // learns that the story was registered there. The result is null when the chosen link has no
  // story.
  VKStory *storyOf(VKPageItem *item, bool second = false) const {
    VKTextLinkRec &link = second ? item->record.secondTextLink.get() : item->record.storyLink.get();
    return link.story != nullptr
               ? dynamic_cast<VKStory *>(doc->dataRec->stories->objectForKey(link.story->Self))
               : nullptr;
  }
  // The byte length is halved to get UTF-16 units. The story must not be null and must have text.
  std::u16string textOf(const VKStory *story) const {
    const VKData *text = story->record.text.get();
    return std::u16string(reinterpret_cast<const char16_t *>(text->bytes()),
                          static_cast<size_t>(text->length() / 2));
  }
};

// Gives null when the object at the index is not an attributes run. The index must lie inside the
// array.
VKAttributesRun *runAt(const VKRef<VKArray> &runs, int64_t index) {
  return dynamic_cast<VKAttributesRun *>(runs.get()->objectAtIndex(index));
}

TEST(QuarkTextTest, CharacterAttributesInTheModelsTerms) {
  TextDocument text;
  struct Case {
    const char *what;
    // The four numbers up to fillShade go in; the seven after them are the expected results. The
    // table below is filled by position, so a new field must be added in the same place in each
    // row.
    uint32_t typeStyle;
    int32_t fillColor;
    double fillTint;
    double fillShade;
    int32_t underline, position, strokeColor, fillAfter;
    double strokeWeight, strokeTint, fillTintAfter;
  };
  // Shade scales the fill tint: 80 at a shade of 50 gives 40, while a tint of -1 stays -1 whatever
  // the shade. An outline moves the fill to None with tint 0. With both superscript and subscript
  // bits set, superscript wins and position is 1.
  const Case cases[] = {
      {"no bits", 0, 3, 100, 100, 0, 0, 0, 3, 0, 0, 100},
      {"word underline", 0x1000, 3, 100, 100, 1, 0, 0, 3, 0, 0, 100},
      {"outline on None", 0x8, kNone, 40, 100, 0, 0, 1, kNone, 0.25, 40, 0},
      {"outline and shadow", 0x18, 3, 60, 100, 0, 0, 3, kNone, 0.5, 0, 0},
      {"unscaled none tint", 0, 3, -1, 50, 0, 0, 0, 3, 0, 0, -1},
      {"scaled tint", 0, 3, 80, 50, 0, 0, 0, 3, 0, 0, 40},
      {"superscript and subscript", 0x60, 3, 100, 100, 0, 1, 0, 3, 0, 0, 100},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // A fresh record for each case, because normalizeCharAttribs rewrites it in place and would
    // otherwise start from the last case's results.
    VKCharAttribs record;
    record.fillColor = test.fillColor;
    record.fillTint = test.fillTint;
    QuarkCharacterExtras extras;
    extras.typeStyle = test.typeStyle;
    extras.fillShade = test.fillShade;
    text.doc->formatReader.normalizeCharAttribs(&record, &extras);
    EXPECT_EQ(record.underline, test.underline);
    // These two come out the same in every case, underlined or not, so they are not columns of the
    // table.
    EXPECT_EQ(record.underlineType, 23081);
    EXPECT_EQ(record.underlineTint, -1);
    EXPECT_EQ(record.position, test.position);
    EXPECT_EQ(record.strokeColor, test.strokeColor);
    EXPECT_EQ(record.strokeWeight, test.strokeWeight);
    EXPECT_EQ(record.strokeTint, test.strokeTint);
    EXPECT_EQ(record.fillColor, test.fillAfter);
    EXPECT_EQ(record.fillTint, test.fillTintAfter);
  }

  // Defaults without OpenType bits; any bit switches the clear ones off.
  VKCharAttribs record;
  QuarkCharacterExtras extras;
  text.doc->formatReader.applyOpenTypeFeatures(&record, &extras);
  EXPECT_EQ(record.otfLocale, 1);
  EXPECT_EQ(record.otfMark, 1);
  EXPECT_EQ(record.otfFigureStyle, 4);
  // Two bits, 0x4002 in all. The record still holds the ones from the first call, so the zeros
  // below show that clear bits are written as off and not just left alone.
  extras.openTypeFeatures[0] = 1u << 1 | 1u << 14;
  text.doc->formatReader.applyOpenTypeFeatures(&record, &extras);
  EXPECT_EQ(record.otfDiscretionaryLigature, 1);
  EXPECT_EQ(record.otfLocale, 0);
  EXPECT_EQ(record.otfMark, 0);
  EXPECT_EQ(record.otfContextualAlternate, 0);
  EXPECT_EQ(record.position, 3);
}

TEST(QuarkTextTest, HJSetsAndListBindings) {
  TextDocument text;
  // The first set has id 0 and a smallest word of 9, unlike the default of 5, so a lookup that
  // wrongly fell back to the first set would show.
  vkReader::QuarkHJSet first;
  first.id = 0;
  first.flags = 0x10;
  first.smallestWord = 9;
  vkReader::QuarkHJSet zero;
  // Only the id is set, so the spacing fields keep their initial values. The checks for set 4
  // expect those to come out as word spacing 1.0 and letter spacing 0.
  zero.id = 4;
  text.doc->styleLists.hjSets = {first, zero};

  VKParaAttribs paragraph;
  QuarkParagraphExtras extras;
  extras.hjId = 7;  // no such set: the defaults, not the first set
  text.doc->formatReader.applyHJSet(&paragraph, &extras);
  EXPECT_EQ(paragraph.hyphenation, 0);
  // 5 and not 9: the values come from the defaults, not from the set with id 0.
  EXPECT_EQ(paragraph.hyphenateWordsLongerThan, 5);
  EXPECT_EQ(paragraph.hyphenateLadderLimit, 3);
  EXPECT_DOUBLE_EQ(paragraph.maximumWordSpacing, 1.33);
  extras.hjId = 4;
  // The paragraph still has the maximum of 1.33 from the call before, so the 1.0 below must have
  // been written by this call.
  text.doc->formatReader.applyHJSet(&paragraph, &extras);
  EXPECT_DOUBLE_EQ(paragraph.minimumWordSpacing, 1.0);
  EXPECT_DOUBLE_EQ(paragraph.desiredWordSpacing, 1.0);
  EXPECT_DOUBLE_EQ(paragraph.maximumWordSpacing, 1.0);
  EXPECT_DOUBLE_EQ(paragraph.maximumLetterSpacing, 0);

  // An outline style of nine levels, each naming its numbering style.
  vkReader::QuarkOutlineStyle outline;
  outline.id = 30;
  // Level n gets numbering style id 100 + n, stored at index n - 1. Ids run from 101 to 109 and
  // indexes from 0 to 8.
  for (int32_t level = 1; level <= 9; ++level) {
    outline.levels.push_back(100 + level);
    text.doc->styleLists.bulletNumberingStyles.push_back({100 + level, 1, 0, 0});
  }
  text.doc->styleLists.outlineStyles = {outline};
  for (const auto &[level, slot] : {std::pair{0, 0}, std::pair{10, 8}, std::pair{3, 2}}) {
    // The extras are made anew for each level because bindListStyle writes the level and the
    // numbering style into them.
    QuarkParagraphExtras list;
    list.listStyleId = 30;
    list.listKind = 12;
    // Levels count from 1 and are held to the nine that exist: 0 goes to slot 0, 10 to slot 8 and
    // 3 to slot 2.
    paragraph.numberingLevel = level;
    EXPECT_EQ(text.doc->formatReader.bindListStyle(&paragraph, &list), 1);
    EXPECT_EQ(list.outlineLevel, slot);
    // The bound numbering style is an index into bulletNumberingStyles, not an id: level 3 gives
    // 2, not 103.
    EXPECT_EQ(list.bulletNumberingStyle, slot);
  }
  QuarkParagraphExtras missing;
  missing.listStyleId = 31;
  missing.listKind = 12;
  // No outline style has the id 31, so nothing is bound and the result is 0 in place of 1.
  EXPECT_EQ(text.doc->formatReader.bindListStyle(&paragraph, &missing), 0);
}

// Builds a paragraph style sheet as the reader stores it: values[0] holds its id and values[1] the
// id of the character sheet it is based on, 0 for none. The caller gets the owning reference.
VKRef<VKParaStyle> paragraphSheet(const char *name, int32_t id, double pointSize,
                                  int32_t characterSheet = 0) {
  auto sheet = VKRef<VKParaStyle>::adopt(new VKParaStyle());
  sheet.get()->record.name = VKRef<VKString>::adopt(new VKString(name));
  sheet.get()->record.values[0] = id;
  sheet.get()->record.values[1] = characterSheet;
  sheet.get()->record.characterAttributes.pointSize = pointSize;
  return sheet;
}

TEST(QuarkTextTest, StyleSheetsAndTextDefaults) {
  TextDocument text;
  vkReader::QuarkDocument *doc = text.doc;
  // The groups must be there before the sheets are converted, as the converted styles are looked
  // up in them further down.
  doc->styleConversion.createDefaultStyleGroups();
  doc->styleLists.styleSheets = VKRef<VKArray>::adopt(new VKArray());
  doc->styleLists.styleSheets.get()->addObject(paragraphSheet("Body", 1, 10, 5).get());
  doc->styleLists.styleSheets.get()->addObject(paragraphSheet("Head", 2, 20).get());
  doc->styleLists.styleSheets.get()->addObject(paragraphSheet("Twin", 2, 30).get());
  // Extras run parallel to the sheets by index, so three sheets need three entries. Entry 0
  // belongs to Body, entry 1 to Head.
  doc->styleLists.styleSheetExtras.resize(3);
  doc->styleLists.styleSheetExtras[0].nextStyle = 2;
  doc->styleLists.styleSheetExtras[1].nextStyle = 9;  // a deleted sheet
  auto character = VKRef<VKCharStyle>::adopt(new VKCharStyle());
  character.get()->record.name = VKRef<VKString>::adopt(new VKString("Emphasis"));
  character.get()->record.values[0] = 5;
  // 17 differs from the point sizes of all paragraph sheets, so its appearance in the defaults can
  // be traced to this sheet.
  character.get()->record.attributes.pointSize = 17;
  doc->styleLists.characterStyleSheets = VKRef<VKArray>::adopt(new VKArray());
  doc->styleLists.characterStyleSheets.get()->addObject(character.get());
  doc->styleLists.characterStyleSheetExtras.resize(1);

  // Lookups find the first sheet of an id.
  EXPECT_EQ(doc->styleConversion.paraStyleSheetById(2)->record.characterAttributes.pointSize, 20);
  // An id that no sheet has gives null.
  EXPECT_EQ(doc->styleConversion.paraStyleSheetById(3), nullptr);

  doc->styleConversion.applyNormalStyles();
  // Body is 10 points itself but names character sheet 5, and that sheet's 17 is what reaches the
  // defaults.
  EXPECT_EQ(doc->dataRec->defaultCharAttribs.pointSize, 17);
  doc->styleConversion.convertCharacterStyleSheets();
  doc->styleConversion.convertParagraphStyleSheets();
  auto *group = dynamic_cast<VKStylesGroup *>(doc->dataRec->paragraphStyleGroup);
  ASSERT_NE(group, nullptr);
  const VKStyle *body = VKStyleByID(group->record.styles.get(), 1);
  const VKStyle *head = VKStyleByID(group->record.styles.get(), 2);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(head, nullptr);
  // Head and Twin share the id 2. The style found under it is Head, as in the lookup above.
  EXPECT_STREQ(head->record.Name.get()->cString(), "Head");
  EXPECT_EQ(body->record.NextStyle, 2);
  EXPECT_STREQ(head->record.nextStyleName.get()->cString(), "[No paragraph style]");
  // Sheet 9 does not exist, so Head's next style falls back to the group's no-style entry, in both
  // its name and its id.
  EXPECT_EQ(head->record.NextStyle, group->record.noStyleID);
  auto *characters = dynamic_cast<VKStylesGroup *>(doc->dataRec->characterStyleGroup);
  ASSERT_NE(characters, nullptr);
  const VKStyle *emphasis = VKStyleByID(characters->record.styles.get(), 5);
  ASSERT_NE(emphasis, nullptr);
  EXPECT_STREQ(emphasis->record.nextStyleName.get()->cString(), "[No character style]");

  // Lists: a default table-of-contents style, and one per list in use.
  doc->styleConversion.convertListsToTOCStyles();
  ASSERT_NE(doc->dataRec->tocStyles, nullptr);
  // With no lists at all there is still one style, the default.
  EXPECT_EQ(doc->dataRec->tocStyles->count(), 1);
  vkReader::QuarkTOCList list;
  list.name = u"Contents list";
  // Two slots are in use, but they are slots 0 and 3. The gap between them is skipped, so
  // slotCount is a number of used slots and not the end of a range.
  list.slotCount = 2;
  list.slots[0].paraStyleSheetId = 2;
  list.slots[3].paraStyleSheetId = 44;  // deleted
  vkReader::QuarkTOCList unused;
  unused.name = u"Unused";
  doc->styleLists.tocLists = {list, unused};
  // The styles of the last conversion are dropped first, so that the counts below belong to one
  // call alone.
  VKReleaseAndNull(&doc->dataRec->tocStyles);
  doc->styleConversion.convertListsToTOCStyles();
  // One default style plus "Contents list". The list without used slots adds none.
  ASSERT_EQ(doc->dataRec->tocStyles->count(), 2);
  auto *style = dynamic_cast<VKTOCStyle *>(doc->dataRec->tocStyles->objectAtIndex(1));
  ASSERT_NE(style, nullptr);
  ASSERT_EQ(style->record.entries.get()->count(), 2);
  auto *kept = dynamic_cast<VKTOCStyleEntry *>(style->record.entries.get()->objectAtIndex(0));
  auto *deleted = dynamic_cast<VKTOCStyleEntry *>(style->record.entries.get()->objectAtIndex(1));
  EXPECT_STREQ(kept->record.Name.get()->cString(), "Head");
  EXPECT_EQ(kept->record.Level, 1);
  // An entry whose style sheet is gone is kept under the no-style name, so the count of entries
  // stays 2.
  EXPECT_STREQ(deleted->record.Name.get()->cString(), "[No paragraph style]");
  // The title is "Contents" in the interface language.
  const int32_t language = VKLanguageType();
  VKSetLanguageType(kVKLanguageGerman);
  VKReleaseAndNull(&doc->dataRec->tocStyles);
  doc->styleConversion.convertListsToTOCStyles();
  // The language is set for the whole process. It is put back before the checks, because a failing
  // ASSERT leaves the test at once and later tests would then run in German.
  VKSetLanguageType(language);
  auto *german = dynamic_cast<VKTOCStyle *>(doc->dataRec->tocStyles->objectAtIndex(0));
  ASSERT_NE(german, nullptr);
  EXPECT_STREQ(german->record.Title.get()->cString(), "Inhalt");
}

// The lists read from the file become table-of-contents lists, and those
// their styles: name, list number, entries with their levels.
TEST(QuarkTextTest, ListStylesBecomeTOCStyles) {
  TextDocument text;
  auto list = VKRef<VKListStyle>::adopt(new VKListStyle());
  VKListStyleRec &rec = list.get()->record;
  rec.name = VKRef<VKString>::adopt(new VKString("Chapters"));
  rec.flag = 1;
  // All entries start with -1 so that none names a style by accident; only entry 0 is then filled
  // in.
  for (VKListStyleEntry &entry : rec.entries) entry.first = -1;
  rec.entries[0] = {7, {1, 2}, 0, 7};  // style 7, second level, page number before
  rec.entriesInUse = 1;
  auto unused = VKRef<VKListStyle>::adopt(new VKListStyle());
  unused.get()->record.name = VKRef<VKString>::adopt(new VKString("Empty"));
  for (VKListStyleEntry &entry : unused.get()->record.entries) entry.first = -1;
  text.doc->styleLists.listStyles = VKRef<VKArray>::adopt(new VKArray());
  // The empty list goes in first, which makes "Chapters" the second list and its number 2. If
  // numbers followed only the lists in use, the lookup below would fail.
  text.doc->styleLists.listStyles.get()->addObject(unused.get());
  text.doc->styleLists.listStyles.get()->addObject(list.get());
  text.doc->styleConversion.convertListStyles();
  // Both lists pass this step, the empty one included. It is left out only when styles are made
  // from the lists.
  ASSERT_EQ(text.doc->styleLists.tocLists.size(), 2u);
  text.doc->styleConversion.convertListsToTOCStyles();
  // The default style and the list in use.
  ASSERT_NE(text.doc->dataRec->tocStyles, nullptr);
  ASSERT_EQ(text.doc->dataRec->tocStyles->count(), 2);
  // List numbers count from 1, so the list at index 1 is found under 2. The mapped value is the id
  // under which the style is kept in tocStyles, not its position.
  const auto found = text.doc->styleLists.tocStylesByList.find(2);
  ASSERT_NE(found, text.doc->styleLists.tocStylesByList.end());
  auto *style =
      dynamic_cast<VKTOCStyle *>(text.doc->dataRec->tocStyles->objectForKey(found->second));
  ASSERT_NE(style, nullptr);
  EXPECT_STREQ(style->record.Name.get()->cString(), "Chapters");
  EXPECT_EQ(style->record.StoryDirection, 1);  // horizontal
  // This document has no style sheet 7, yet the entry is made.
  ASSERT_EQ(style->record.entries.get()->count(), 1);
  auto *entry = dynamic_cast<VKTOCStyleEntry *>(style->record.entries.get()->objectAtIndex(0));
  // The stored level counts from 0, the entry's from 1: 1 becomes 2.
  EXPECT_EQ(entry->record.Level, 2);
  EXPECT_EQ(entry->record.PageNumberPosition, 1);
  EXPECT_EQ(entry->record.SortAlphabet, 1);
  EXPECT_EQ(style->record.readerValue, 2);
  auto *second = dynamic_cast<VKString *>(entry->record.readerText.get());
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->cString(), "; ");
  EXPECT_EQ(entry->record.readerValues[1], 1);
}

TEST(QuarkTextTest, FootnoteOptionsTakeTheirDefaults) {
  TextDocument text;
  text.doc->styleConversion.readFootnoteOptions();
  EXPECT_EQ(text.doc->dataRec->footnoteOption.StartAt, 0);  // no footnote style: nothing
  vkReader::QuarkFootnoteStyle style;
  // The zero start, zero rule weight and negative rule colour stand for values that were not set.
  // They are expected to turn into 1, 1.0 and colour 1.
  style.startAt = 0;
  style.markerPosition = 1;
  style.suffix = u")";
  text.doc->styleLists.footnoteStyles = {style};
  vkReader::QuarkFootnoteSeparator separator;
  separator.ruleWeight = 0;
  separator.ruleColor = -1;
  text.doc->styleLists.footnoteSeparators = {separator};
  text.doc->styleConversion.readFootnoteOptions();
  // A reference into the document record, so it also shows the results of the second read further
  // down.
  const VKFootnoteOption &options = text.doc->dataRec->footnoteOption;
  EXPECT_EQ(options.StartAt, 1);
  EXPECT_EQ(options.RuleLineWeight, 1.0);
  EXPECT_EQ(options.RuleColor, 1);
  EXPECT_EQ(options.RuleTint, 100);
  EXPECT_EQ(options.markerPosition, 2);
  // The style has no prefix, and the option is then left null, not an empty string.
  EXPECT_EQ(options.Prefix, nullptr);
  ASSERT_NE(options.Suffix, nullptr);
  EXPECT_STREQ(options.Suffix->cString(), ")");
  EXPECT_NE(options.flags & VKFootnoteOption::kRuleOn, 0u);
  EXPECT_EQ(options.FootnoteTextStyle, nullptr);

  // The text and marker styles name their style sheets.
  auto paragraphSheet = VKRef<VKParaStyle>::adopt(new VKParaStyle());
  paragraphSheet.get()->record.values[0] = 6;
  paragraphSheet.get()->record.name = VKRef<VKString>::adopt(new VKString("Notes"));
  text.doc->styleLists.styleSheets = VKRef<VKArray>::adopt(new VKArray());
  text.doc->styleLists.styleSheets.get()->addObject(paragraphSheet.get());
  auto characterSheet = VKRef<VKCharStyle>::adopt(new VKCharStyle());
  characterSheet.get()->record.values[0] = 4;
  characterSheet.get()->record.name = VKRef<VKString>::adopt(new VKString("Marker"));
  text.doc->styleLists.characterStyleSheets = VKRef<VKArray>::adopt(new VKArray());
  text.doc->styleLists.characterStyleSheets.get()->addObject(characterSheet.get());
  style.textStyleId = 6;
  style.markerStyleId = 4;
  // The list holds a copy of the style, so the changed style has to be assigned again before the
  // options are read anew.
  text.doc->styleLists.footnoteStyles = {style};
  text.doc->styleConversion.readFootnoteOptions();
  ASSERT_NE(options.FootnoteTextStyle, nullptr);
  EXPECT_STREQ(options.FootnoteTextStyle->cString(), "Notes");
  ASSERT_NE(options.FootnoteMarkerStyle, nullptr);
  EXPECT_STREQ(options.FootnoteMarkerStyle->cString(), "Marker");
}

TEST(QuarkTextTest, SpecialCharactersAndMarkers) {
  TextDocument text;
  // Makes paragraph format 0, which the paragraph runs of all boxes in this test name.
  text.addParagraphFormat();
  const int32_t plain = text.addCharacterFormat();
  QuarkCharacterExtras pageTag;
  pageTag.specialKind = 0x47;
  const int32_t page = text.addCharacterFormat(pageTag);
  QuarkCharacterExtras data;
  data.specialKind = 128;
  const int32_t object = text.addCharacterFormat(data);
  QuarkCharacterExtras anchorTag;
  anchorTag.specialKind = tag('H', 'Y', 'P', 'c');
  const int32_t anchor = text.addCharacterFormat(anchorTag);

  // A G object turns the next ordinary run into one page number and filler.
  auto box = text.textBox(
      u"x\x05"
      u"abc\x07z\r",
      {{page, 1}, {object, 1}, {plain, 3}, {-1, 2}}, {{0, 8}});
  // The character runs add up to 7 units, the text without its closing return, while the paragraph
  // run counts all 8. The literal is split after \x05 because the letters a, b and c would
  // otherwise be read as further hex digits.
  ASSERT_EQ(text.doc->storyConverter.convertStory(box.get()), 0);
  VKStory *story = text.storyOf(box.get());
  ASSERT_NE(story, nullptr);
  // The length stays at 8 units, so run positions remain valid. The tag and its data become
  // filler, "abc" becomes the page number character and two fillers, and \x07 becomes a line feed.
  EXPECT_EQ(text.textOf(story), std::u16string(u"\xEF18\xEF18\x18\xEF18\xEF18\n"
                                               u"z\r"));
  ASSERT_EQ(story->record.characterRuns.get()->count(), 4);
  // Formats 0 to 3 were added above, so index 4 is a new copy appended by the conversion. The
  // plain format cannot be changed itself, since other runs may share it.
  const int32_t copy = runAt(story->record.characterRuns, 2)->record.native.read().value;
  EXPECT_EQ(copy, 4);
  auto *copied = dynamic_cast<VKCharAttribsRun *>(
      text.doc->styleLists.characterFormats.get()->objectAtIndex(copy));
  EXPECT_EQ(copied->record.attributes.pageNumberType, 1);
  // The index -1 is reported and read as format 0.
  EXPECT_EQ(runAt(story->record.characterRuns, 3)->record.native.read().value, 0);
  // A lower bound only, since the paragraph run that covers the closing return can be reported
  // under the same id as the bad index.
  EXPECT_GE(text.errorCount(6), 1);

  // Marker ids start again in each story.
  for (int round = 0; round < 2; ++round) {
    auto other = text.textBox(u"xab\r", {{anchor, 1}, {object, 2}}, {{0, 3}});
    ASSERT_EQ(text.doc->storyConverter.convertStory(other.get()), 0);
    // Story states are keyed by the story's own id, not by that of the box.
    const auto &markers = text.doc->storyStates[text.storyOf(other.get())->record.Self].markers;
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].markerId, 0x52500000);
    EXPECT_EQ(markers[0].owner, tag('H', 'Y', 'P', 'c'));
    // Each data unit carries one byte, high byte first: 'a' is 97 and 'b' is 98, so the value is
    // 97 * 256 + 98 = 24930.
    EXPECT_EQ(markers[0].value, 'a' * 256 + 'b');
    // The marker character takes the place of the first data unit, at position 1. The tag before
    // it and the second data unit turn into filler.
    EXPECT_EQ(text.textOf(text.storyOf(other.get())), std::u16string(u"\xEF18\xEF11\xEF18\r"));
  }

  // A data run too short for its fields is passed over without reading past
  // it; the tag and data after it still make their marker.
  auto shortRun =
      text.textBox(u"xaycd\r", {{anchor, 1}, {object, 1}, {anchor, 1}, {object, 2}}, {{0, 5}});
  // Earlier conversions have already left reports with this id, so only the increase counts.
  const int64_t before = text.errorCount(6);
  ASSERT_EQ(text.doc->storyConverter.convertStory(shortRun.get()), 0);
  EXPECT_GT(text.errorCount(6), before);
  const auto &kept = text.doc->storyStates[text.storyOf(shortRun.get())->record.Self].markers;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].value, 'c' * 256 + 'd');
  // x, a and y fill positions 0 to 2, so the good data "cd" starts at 3. The skipped run does not
  // shift what follows it.
  EXPECT_EQ(kept[0].position, 3);
}

TEST(QuarkTextTest, NotesAndGeneratedLists) {
  TextDocument text;
  text.addParagraphFormat();
  QuarkCharacterExtras noteTag;
  noteTag.specialKind = tag('Q', 'C', 'D', 'P');
  QuarkCharacterExtras listTag;
  listTag.specialKind = tag('Q', 'P', 'F', '!');
  QuarkCharacterExtras data;
  data.specialKind = 128;
  const int32_t note = text.addCharacterFormat(noteTag);
  const int32_t list = text.addCharacterFormat(listTag);
  const int32_t object = text.addCharacterFormat(data);
  // A note's data: the fixed part, a user name of two units ended by a 0
  // item, then the text "Hi" up to an item whose first byte is 4.
  std::u16string noteData(31, 0);
  noteData[28] = 5;
  noteData += u"A";
  // A zero unit must be appended as a character. As a string literal it would count as empty and
  // add nothing.
  noteData += u'\0';
  noteData += u"B";
  noteData += u'\0';
  // Items are two units long. The first pair of zeros ends the user name, then come H and i with
  // the high byte first, and the pair 4, 0 closes the text. The name above has its low byte first
  // instead: 'A', 0.
  noteData += std::u16string{0, 0, 0, u'H', 0, u'i', 4, 0};
  text.doc->styleLists.tocLists.resize(1);
  text.doc->styleLists.tocLists[0].listIndex = 2;
  // A list with no used slot gets no style, so one slot is counted here although no sheet is named
  // in it.
  text.doc->styleLists.tocLists[0].slotCount = 1;
  // The styles must exist before the story is converted, because the story takes its style from
  // the map filled here.
  text.doc->styleConversion.convertListsToTOCStyles();
  // The data 0, 3 is the list number 3. It is built from a braced list because a string literal
  // would stop at the leading zero.
  const std::u16string units = u"n" + noteData + u"l" + std::u16string{0, 3} + u"\r";
  auto box = text.textBox(
      units, {{note, 1}, {object, static_cast<int32_t>(noteData.size())}, {list, 1}, {object, 2}},
      {{0, static_cast<int32_t>(units.size() - 1)}});
  // The runs cover 1 + 43 + 1 + 2 = 47 units, one less than the text, which leaves out the closing
  // return.
  ASSERT_EQ(text.doc->storyConverter.convertStory(box.get()), 0);
  VKStory *story = text.storyOf(box.get());
  ASSERT_TRUE(story->record.notes);
  ASSERT_EQ(story->record.notes.get()->count(), 1);
  auto *made = dynamic_cast<VKNote *>(story->record.notes.get()->objectAtIndex(0));
  EXPECT_EQ(made->record.key, 0x4E4D0000);
  // The tag "n" stands at position 0 and the note's data begins at 1, which is where the note is
  // anchored.
  EXPECT_EQ(made->record.anchorPosition, 1);
  EXPECT_STREQ(made->record.UserName.get()->cString(), "AB");
  // The note has a story of its own, and its text is closed with a return that the data did not
  // contain.
  EXPECT_EQ(text.textOf(made->record.story.get()), std::u16string(u"Hi\r"));
  // The list numbered 3 (index 2) names the story's table-of-contents style.
  EXPECT_EQ(story->record.appliedTOCStyle, text.doc->styleLists.tocStylesByList[3]);
  // The index operator on a map adds a 0 for a missing key, so the comparison above would also
  // hold if neither side had been set. This check rules that out.
  EXPECT_NE(story->record.appliedTOCStyle, 0);
}

TEST(QuarkTextTest, RightToLeftSpansChangeOnlyTheirOwnFormats) {
  TextDocument text;
  text.addParagraphFormat();
  const int32_t plain = text.addCharacterFormat();
  QuarkCharacterExtras start;
  start.specialKind = 0x35353341;
  QuarkCharacterExtras end;
  end.specialKind = 0x35353321;
  const int32_t open = text.addCharacterFormat(start);
  const int32_t close = text.addCharacterFormat(end);
  // The units under the start and end tags are placeholders. The runs before, inside and after the
  // span all use the same plain format, so only a copy for "cd" can have another direction.
  auto box = text.textBox(u"ab|cd|ef\r",
                          {{plain, 2}, {open, 1}, {plain, 2}, {close, 1}, {plain, 2}}, {{0, 8}});
  // Rotation and both flips are set so that the conversion has something to clear.
  box.get()->quark.rotation = 30;
  box.get()->quark.flags |= vkReader::kQuarkItemFlipHorizontal | vkReader::kQuarkItemFlipVertical;
  ASSERT_EQ(text.doc->storyConverter.convertStory(box.get()), 0);
  // The box of a right-to-left span stands upright and unflipped.
  EXPECT_EQ(box.get()->quark.rotation, 0);
  EXPECT_EQ(box.get()->quark.flags &
                (vkReader::kQuarkItemFlipHorizontal | vkReader::kQuarkItemFlipVertical),
            0u);
  const VKArray *formats = text.doc->styleLists.characterFormats.get();
  // Follows a run to its format index and reads the direction there. The array is consulted after
  // the conversion, so formats added by it are found too.
  const auto directionOf = [&](int64_t run) {
    const int32_t format =
        runAt(text.storyOf(box.get())->record.characterRuns, run)->record.native.read().value;
    return dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(format))
        ->record.attributes.characterDirection;
  };
  EXPECT_EQ(directionOf(0), 0);
  // Run 2 is "cd", between the tags. Runs 0 and 4 lie outside and keep direction 0.
  EXPECT_EQ(directionOf(2), 1);
  EXPECT_EQ(directionOf(4), 0);
  EXPECT_TRUE(text.doc->rightToLeftText);
}

TEST(QuarkTextTest, StoryConversion) {
  TextDocument text;
  QuarkParagraphExtras numbered;
  numbered.listStyleId = 7;
  numbered.listKind = 11;
  VKParaAttribsRun *paragraph = text.addParagraphFormat(numbered);
  // The paragraph format stores only a pointer to this local, so it must stay alive through every
  // conversion in the test.
  VKBulletStyleRec definition;
  definition.kind = kVKBulletStyleNumbering;
  paragraph->record.attributes.listKind = kVKParagraphListNumbering;
  paragraph->record.attributes.listNumber = 1;
  paragraph->record.attributes.listDefinition = &definition;
  paragraph->record.attributes.numberingStartAt = 1;
  // The id 7 matches listStyleId in the extras above.
  text.doc->styleLists.bulletNumberingStyles.push_back({7, 1, 0, 0});
  const int32_t plain = text.addCharacterFormat();

  // Runs over the whole text, the closing return included, lose one unit.
  auto box = text.textBox(u"one\rtwo\r", {{plain, 8}}, {{0, 4}, {0, 4}});
  // Both tables cover 8 units: 8 for the characters, 4 + 4 for the paragraphs. Each is cut to the
  // 7 before the closing return.
  ASSERT_EQ(text.doc->storyConverter.convertStory(box.get()), 0);
  VKStory *story = text.storyOf(box.get());
  ASSERT_NE(story, nullptr);
  // Reported once for the character runs and once for the paragraph runs.
  EXPECT_EQ(text.errorCount(6), 2);
  const VKRef<VKArray> &paragraphs = story->record.paragraphRuns;
  ASSERT_EQ(paragraphs.get()->count(), 2);
  // Ends are exclusive: the second paragraph covers positions 4 to 6 and ends at 7, which is also
  // the text length.
  EXPECT_EQ(runAt(paragraphs, 1)->record.end, 7);
  EXPECT_EQ(runAt(story->record.characterRuns, 0)->record.end, 7);
  EXPECT_EQ(story->record.textLength, 7);
  // Two paragraphs that both start at 1 are numbered 1 and 2.
  EXPECT_EQ(rangeValue(runAt(paragraphs, 0), kParagraphStyleRangeKind, "NumberingStartAt"), 1);
  EXPECT_EQ(rangeValue(runAt(paragraphs, 1), kParagraphStyleRangeKind, "NumberingStartAt"), 2);
  // Both runs share this one format. The count goes into the attributes of the runs, and the
  // format keeps its 1.
  EXPECT_EQ(paragraph->record.attributes.numberingStartAt, 1);

  // A hyperlink partly underlined: explicit underline inside, off after.
  QuarkCharacterExtras begin;
  begin.specialKind = tag('H', 'Y', 'P', 'B');
  QuarkCharacterExtras finish;
  finish.specialKind = tag('H', 'Y', 'P', '"');
  QuarkCharacterExtras data;
  data.specialKind = 128;
  const int32_t open = text.addCharacterFormat(begin);
  const int32_t close = text.addCharacterFormat(finish);
  const int32_t object = text.addCharacterFormat(data);
  const int32_t underlined = text.addCharacterFormat({}, 1);
  // The runs are x, ab, UUU, ppp, y, ab and qqq, 15 units before the return. Runs 3 and 6 both use
  // the plain format, one inside the link and one after it.
  auto link = text.textBox(
      u"xabUUUpppyabqqq\r",
      {{open, 1}, {object, 2}, {underlined, 3}, {plain, 3}, {close, 1}, {object, 2}, {plain, 3}},
      {{0, 16}});
  ASSERT_EQ(text.doc->storyConverter.convertStory(link.get()), 0);
  const VKRef<VKArray> &characters = text.storyOf(link.get())->record.characterRuns;
  ASSERT_EQ(characters.get()->count(), 7);
  EXPECT_EQ(rangeValue(runAt(characters, 3), vkIDMLKind::kCharacterStyleRange, "Underline"), 1);
  // A stored 0, not a missing value: rangeValue would give -12345 if the run had no underline
  // attribute.
  EXPECT_EQ(rangeValue(runAt(characters, 6), vkIDMLKind::kCharacterStyleRange, "Underline"), 0);

  // Text on a path keeps its story in the second link.
  auto path = text.textBox(u"on path\r", {{plain, 7}}, {{0, 7}});
  // The flag has to be set before the conversion, which chooses the link by it.
  path.get()->quark.flags |= vkReader::kQuarkItemTextOnPath;
  ASSERT_EQ(text.doc->storyConverter.convertStory(path.get()), 0);
  EXPECT_EQ(path.get()->record.storyLink->story, nullptr);
  ASSERT_NE(text.storyOf(path.get(), true), nullptr);
  EXPECT_GT(path.get()->quark.secondStoryId, 0);

  // Without formats there is no story.
  auto empty = text.textBox(u"x\r", {{0, 1}}, {});
  // textBox makes a table even for an empty list of runs, so it is replaced here by a null
  // reference to get a box with no table at all.
  empty.get()->quark.paraRunTable = VKRef<VKData>();
  EXPECT_EQ(text.doc->storyConverter.convertStory(empty.get()), -1);
}

// A chain entry of box under its link id.
void addChainEntry(vkReader::QuarkDocument *doc, QuarkPageItem *box, int32_t next,
                   int32_t textStart) {
  // The dictionary of chains is made on first use, so a document without chain entries keeps a
  // null one.
  if (!doc->textChains) doc->textChains = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto entry = VKRef<VKTextChain>::adopt(new VKTextChain());
  entry.get()->record.Self = box->record.Self;
  // The entry takes its own reference to the box.
  entry.get()->record.pageItem = VKRef<VKPageItem>::retain(box);
  entry.get()->record.frameValues[0] = box->quark.linkId;
  entry.get()->record.NextTextFrame = next;
  // Position in the story's text at which this box begins. The length of a box follows from the
  // start of the next one.
  entry.get()->record.textStart = textStart;
  doc->textChains.get()->setObjectForKey(entry.get(), box->quark.linkId, 0, 0);
}

TEST(QuarkTextTest, FrameChainsShareTheirStory) {
  TextDocument text;
  text.addParagraphFormat();
  const int32_t plain = text.addCharacterFormat();
  auto first = text.textBox(u"first second third\r", {{plain, 18}}, {{0, 18}});
  auto second = text.textBox(u"", {}, {});
  auto third = text.textBox(u"", {}, {});
  // Only the first box has text. Its story must exist before the chain is linked, because the
  // other boxes join it.
  ASSERT_EQ(text.doc->storyConverter.convertStory(first.get()), 0);
  const int32_t ids[3] = {first.get()->quark.linkId, second.get()->quark.linkId,
                          third.get()->quark.linkId};
  addChainEntry(text.doc, first.get(), ids[1], 0);
  // "first " is 6 units long, so the second box starts at 6. "second " adds 7, and the third
  // starts at 13.
  addChainEntry(text.doc, second.get(), ids[2], 6);
  addChainEntry(text.doc, third.get(), ids[2], 13);  // the last box links to itself
  text.doc->storyFrames.linkStoryFrames();
  const VKStoryRec &story = text.storyOf(first.get())->record;
  QuarkPageItem *boxes[3] = {first.get(), second.get(), third.get()};
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    const VKTextLinkRec &link = boxes[index]->record.storyLink.read();
    EXPECT_EQ(link.ParentStory, story.Self);
    // The links between frames use object ids, and 0 marks both ends of the chain.
    EXPECT_EQ(link.PreviousTextFrame, index > 0 ? boxes[index - 1]->record.Self : 0);
    EXPECT_EQ(link.NextTextFrame, index < 2 ? boxes[index + 1]->record.Self : 0);
  }
  // Start of the next box minus the own start: 6 - 0 = 6 here and 13 - 6 = 7 for the second box.
  // The last has 18 - 13 = 5.
  EXPECT_EQ(first.get()->record.storyLink->textLength, 6);
  EXPECT_EQ(second.get()->record.storyLink->textLength, 7);
  // The last box gets the rest without the closing return.
  EXPECT_EQ(third.get()->record.storyLink->textLength, 5);
  auto *last = dynamic_cast<VKTextChain *>(text.doc->textChains.get()->objectForKey(ids[2]));
  // The link of the last box to itself is cleared in the chain entry too, so a later walk over the
  // entries ends there.
  EXPECT_EQ(last->record.NextTextFrame, 0);
  EXPECT_EQ(story.frameChain.get()->count(), 3);
}

TEST(QuarkTextTest, AChainThatComesBackEndsWithAWarning) {
  TextDocument text;
  text.addParagraphFormat();
  const int32_t plain = text.addCharacterFormat();
  auto a = text.textBox(u"abc\r", {{plain, 3}}, {{0, 3}});
  auto b = text.textBox(u"", {}, {});
  ASSERT_EQ(text.doc->storyConverter.convertStory(a.get()), 0);
  addChainEntry(text.doc, a.get(), b.get()->quark.linkId, 0);
  // The second box points back at the first, which closes a loop that a plain walk would never
  // leave.
  addChainEntry(text.doc, b.get(), a.get()->quark.linkId, 2);
  text.doc->storyFrames.linkStoryFrames();
  EXPECT_EQ(text.errorCount(17), 1);
  // The loop is cut at the link that leads back, both in the box and, below, in its chain entry.
  EXPECT_EQ(b.get()->record.storyLink->NextTextFrame, 0);
  auto *entry =
      dynamic_cast<VKTextChain *>(text.doc->textChains.get()->objectForKey(b.get()->quark.linkId));
  EXPECT_EQ(entry->record.NextTextFrame, 0);
}

TEST(QuarkTextTest, AnchoredBoxesJoinTheStoriesThatAnchorThem) {
  TextDocument text;
  text.addParagraphFormat();
  const int32_t plain = text.addCharacterFormat();
  QuarkCharacterExtras anchorTag;
  anchorTag.specialKind = 1;
  QuarkCharacterExtras data;
  data.specialKind = 128;
  const int32_t anchor = text.addCharacterFormat(anchorTag);
  const int32_t object = text.addCharacterFormat(data);
  // Two anchors, values 0x0102 and 0x0304, with their data at positions 3 and 7.
  auto box = text.textBox(
      u"abx\x01\x02"
      u"cx\x03\x04"
      u"d\r",
      {{plain, 2}, {anchor, 1}, {object, 2}, {plain, 1}, {anchor, 1}, {object, 2}, {plain, 1}},
      {{0, 10}});
  // The frame's layer is what the anchored boxes' layers are compared with: one matches it, the
  // other does not.
  box.get()->quark.layerIndex = 1;
  ASSERT_EQ(text.doc->storyConverter.convertStory(box.get()), 0);
  // A box on the frame's layer, and a box on another layer that is not a table.
  text.doc->anchoredItems = VKRef<VKArray>::adopt(new VKArray());
  std::vector<VKRef<QuarkPageItem>> items;
  // The marks equal the anchor values read from the text, high byte first: 1 and 2 give 0x0102 =
  // 258, 3 and 4 give 0x0304 = 772.
  for (const auto &[mark, layer] : {std::pair{0x0102, 1}, std::pair{0x0304, 2}}) {
    items.push_back(text.textBox(u"", {}, {}));
    items.back().get()->quark.anchorMark = mark;
    items.back().get()->quark.layerIndex = layer;
    auto holder = VKRef<VKArray>::adopt(new VKArray());
    holder.get()->addObject(items.back().get());
    auto entry = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
    // The entry holds an array with the box in it, not the box itself.
    entry.get()->record.item = VKRef<VKObject>::retain(holder.get());
    text.doc->anchoredItems.get()->addObject(entry.get());
  }
  // The story must be converted first, because the boxes are matched with the markers that the
  // conversion left in its state.
  text.doc->storyFrames.attachAnchoredItems();
  const VKStoryRec &story = text.storyOf(box.get())->record;
  ASSERT_TRUE(story.inlineBoxes);
  ASSERT_EQ(story.inlineBoxes.get()->count(), 1);
  auto *attached = dynamic_cast<VKAnchorBox *>(story.inlineBoxes.get()->objectAtIndex(0));
  // The anchor id is the position of the marker in the text: a, b and the tag fill 0 to 2, the
  // data starts at 3.
  EXPECT_EQ(attached->record.anchorID, 3);
  EXPECT_EQ(text.textOf(text.storyOf(box.get()))[3], u'\xEF11');
  // The waiting list is given up once its boxes have been handled, including the box that was not
  // attached.
  EXPECT_FALSE(text.doc->anchoredItems);
  const auto &markers = text.doc->storyStates[story.Self].markers;
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].kind, 1);
  // The marker of the box on layer 2 stays in the list, but its kind is set to 0.
  EXPECT_EQ(markers[1].kind, 0);
}

TEST(QuarkTextTest, FrameBaselineGridsFallBackToTheDocumentsIncrement) {
  TextDocument text;
  text.addParagraphFormat();
  const int32_t plain = text.addCharacterFormat();
  auto box = text.textBox(u"grid\r", {{plain, 4}}, {{0, 4}});
  ASSERT_EQ(text.doc->storyConverter.convertStory(box.get()), 0);
  const int32_t storyId = text.storyOf(box.get())->record.Self;
  // The range is put into the story's state by hand and covers the four letters of "grid" without
  // the return.
  vkReader::QuarkStoryState::GridRange range;
  range.start = 0;
  range.end = 4;
  text.doc->storyStates[storyId].gridRanges = {range};
  text.doc->baselineGridIncrement = 18;

  auto page = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(text.doc->dataRec));
  // The page leads to its master through this id, so the dictionary below has to use the same key
  // 77.
  page.get()->record.AppliedMaster = 77;
  box.get()->record.page = page.get();
  text.doc->dataRec->masterSpreads = new VKBinaryDict();
  auto master = VKRef<VKArray>::adopt(new VKArray());
  text.doc->dataRec->masterSpreads->setObjectForKey(master.get(), 77, kVKValueTypeObject, 0);
  text.doc->styleLists.designGrids = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // The same settings are stored under 0, 1 and 2, so the result does not depend on which of these
  // positions is looked up.
  for (int32_t position = 0; position < 3; ++position) {
    std::vector<uint8_t> settings(240, 0);
    const uint32_t increment = 150u << 16;
    // Written low byte first: 150 << 16 is 0x00960000, so bytes 215 to 218 become 00, 00, 96, 00.
    for (int k = 0; k < 4; ++k) settings[215 + k] = static_cast<uint8_t>(increment >> (8 * k));
    auto data =
        VKRef<VKData>::adopt(new VKData(settings.data(), static_cast<int64_t>(settings.size())));
    text.doc->styleLists.designGrids.get()->setObjectForKey(data.get(), position,
                                                            kVKValueTypeObject, 0);
  }
  text.doc->storyFrames.applyFrameBaselineGrid(box.get());
  EXPECT_EQ(box.get()->record.setup.read().baselineFrameGrid.value, 1);
  EXPECT_EQ(box.get()->record.setup.read().baselineFrameGrid.BaselineFrameGridRelativeOption, 3);
  // The design grids carry 150, but the frame gets the 18 set as the document's increment.
  EXPECT_EQ(box.get()->record.setup.read().baselineFrameGrid.BaselineFrameGridIncrement, 18);
}

}  // namespace
