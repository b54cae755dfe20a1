/*
 * Runs the right-to-left defaults on an Arabic document, on a Hebrew one that already has the font
 * family, and on one of neither script. Each test prepares a document with ordinary defaults, sets
 * the script flag, applies the function and reads the results from the records, the attribute
 * dictionaries and the styles. Values in dictionaries are looked up by name through the schema, so
 * the tests also cover the path from the default records into the stored attributes.
 */
#include "engine/model/defaults/VKRightToLeftDefaults.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/defaults/AttributeDictionaryComparison.h"
#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStoryPreference.h"

namespace {

constexpr uint32_t kPDFDocument = 1;

// The name must be one that the schema knows for text defaults, as the entry found is used
// directly.
double textDefault(const VKBinaryDict *dictionary, const char *name) {
  const VKIDMLSchemaEntry *entry =
      VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kVKTextDefaultKind), name);
  // Starts at a number that no test expects, so an attribute that was never stored can't pass for
  // a real 0.
  double number = -12345;
  VKGetAttribute(dictionary, entry->key, &number);
  return number;
}

// Needs a document whose object styles exist and whose slot names a style with a story preference;
// the results of the casts are used without a test.
int32_t storyDirection(const VKDocumentDataRec *rec, VKBuiltInSlot slot) {
  auto *group = dynamic_cast<VKStylesGroup *>(rec->objectStyleGroup);
  VKStyle *style = VKStyleByID(group->record.styles.get(), rec->builtInIDs[slot]);
  return dynamic_cast<VKStoryPreference *>(style->record.objectStyle.storyPreference.get())
      ->record.StoryDirection;
}

// The script flag is added last, so the document first gets the same defaults as any other and the
// function under test has to make the whole difference.
void prepare(VKDocumentDataRec *rec, uint32_t scriptFlag) {
  rec->documentType = kPDFDocument;
  VKInitDocumentDefaults(rec);
  rec->documentFlags |= scriptFlag;
}

TEST(VKApplyRightToLeftDefaults, GivesAnArabicDocumentItsDefaultsOnce) {
  DefaultsTestDocument document;
  VKDocumentDataRec *rec = document.rec;
  prepare(rec, kVKDocumentFlagArabic);
  VKApplyRightToLeftDefaults(rec);

  // The world-ready composer, where a document of neither script keeps 8194.
  EXPECT_EQ(textDefault(rec->textDefaults, "Composer"), 8312);
  EXPECT_EQ(textDefault(rec->textDefaults, "ParagraphDirection"), 1);
  EXPECT_EQ(textDefault(rec->textDefaults, "Justification"), 2);
  EXPECT_EQ(textDefault(rec->textDefaults, "ParagraphJustification"), 6);
  // The language numbers used in these tests are 115 for Arabic, 116 for the added Farsi and 114
  // for Hebrew.
  EXPECT_EQ(textDefault(rec->textDefaults, "AppliedLanguage"), 115);
  EXPECT_EQ(rec->documentPreference.PageBinding, 2);
  // Looks the stored code up in the enumeration table, which proves that 2 is the right-to-left
  // value for characters, although paragraphs use 1.
  EXPECT_STREQ(VKEnumValueName(vkIDMLEnumTable::kCharacterDirectionOptions,
                               rec->defaultCharAttribs.characterDirection),
               "RightToLeftDirection");
  EXPECT_NE(rec->defaultCharAttribs.composerOptions & kVKComposerRightToLeft, 0u);
  EXPECT_NE(rec->languages->objectForKey(116), nullptr);

  // Follows the font id from the text defaults back to the family, so it fails if the family was
  // made but its id was not applied before the values were stored.
  const int32_t familyID = static_cast<int32_t>(textDefault(rec->textDefaults, "AppliedFont"));
  const auto *family = dynamic_cast<VKFontFamily *>(rec->fontFamilies->objectForKey(familyID));
  ASSERT_NE(family, nullptr);
  EXPECT_TRUE(family->record.Name->isEqualToCString("Adobe Arabic"));
  ASSERT_EQ(family->record.fonts->count(), 4);
  // The space in the last name is expected: the style name is appended after the hyphen unchanged.
  const char *postScriptNames[] = {"AdobeArabic-Regular", "AdobeArabic-Bold", "AdobeArabic-Italic",
                                   "AdobeArabic-Bold Italic"};
  for (int index = 0; index < 4; ++index) {
    const auto *font = dynamic_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(index));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->record.PostScriptName->isEqualToCString(postScriptNames[index]));
  }
  char name[kVKCStringBufferSize];
  // The name is found through the document's defaults, so it has to follow the newly applied font.
  VKDefaultFontFamilyName(rec, name);
  EXPECT_STREQ(name, "Adobe Arabic");

  auto *paragraphs = dynamic_cast<VKStylesGroup *>(rec->paragraphStyleGroup);
  VKStyle *noParagraphStyle =
      VKStyleByID(paragraphs->record.styles.get(), paragraphs->record.noStyleID);
  EXPECT_EQ(textDefault(noParagraphStyle->record.attributes.get(), "ParagraphDirection"), 1);

  // The graphics frame is the one exception and stays at 0, while the text frame and the style for
  // no object style both get 2.
  EXPECT_EQ(storyDirection(rec, kVKSlotNormalGraphicsFrame), 0);
  EXPECT_STREQ(VKEnumValueName(vkIDMLEnumTable::kStoryDirectionOptions,
                               storyDirection(rec, kVKSlotNormalTextFrame)),
               "RightToLeftDirection");
  EXPECT_EQ(storyDirection(rec, kVKSlotNoObjectStyle), 2);

  // A second call changes nothing.
  auto before = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTextAttributes(rec));
  const int64_t families = rec->fontFamilies->count();
  VKApplyRightToLeftDefaults(rec);
  auto after = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTextAttributes(rec));
  EXPECT_TRUE(AttributeDictionariesEqual(before.get(), after.get()));
  EXPECT_EQ(rec->fontFamilies->count(), families);
}

TEST(VKApplyRightToLeftDefaults, KeepsTheFontOfAHebrewDocumentThatHasTheFamily) {
  DefaultsTestDocument document;
  VKDocumentDataRec *rec = document.rec;
  prepare(rec, kVKDocumentFlagHebrew);
  rec->fontFamilies = new VKBinaryDict();
  auto *family = new VKFontFamily();
  family->record.Self = 4500;
  // The name has to match exactly, because the search for an existing family goes by name and not
  // by id.
  family->record.Name = VKRef<VKString>::adopt(new VKString("Adobe Hebrew"));
  rec->fontFamilies->setObjectForKey(family, 4500, 0, 0);
  // The dictionary keeps its own reference, so the one from new is given up here.
  family->release();
  VKApplyRightToLeftDefaults(rec);
  // No second family is added, and since the existing one's id is not returned, the applied font
  // stays at the default. The language and the other Hebrew values are applied all the same.
  EXPECT_EQ(rec->fontFamilies->count(), 1);
  EXPECT_EQ(rec->defaultCharAttribs.appliedFont, kVKDefaultFontID);
  EXPECT_EQ(rec->defaultParaAttribs.appliedLanguage, 114);
  EXPECT_EQ(rec->defaultParaAttribs.paragraphJustification, 0);
}

// With no script flag the function still makes the default styles, then returns before it touches
// the records, so binding, composer and font keep their ordinary values.
TEST(VKApplyRightToLeftDefaults, LeavesOtherDocumentsWithTheirDefaults) {
  DefaultsTestDocument document;
  VKDocumentDataRec *rec = document.rec;
  prepare(rec, 0);
  VKApplyRightToLeftDefaults(rec);
  EXPECT_NE(rec->characterStyleGroup, nullptr);
  EXPECT_EQ(rec->documentPreference.PageBinding, 1);
  EXPECT_EQ(textDefault(rec->textDefaults, "Composer"), 8194);
  // Not even an empty dictionary may appear, because it is created only for a document with one of
  // the two scripts.
  EXPECT_EQ(rec->fontFamilies, nullptr);
  char name[kVKCStringBufferSize];
  VKDefaultFontFamilyName(rec, name);
  EXPECT_STREQ(name, "Minion Pro");
}

}  // namespace
