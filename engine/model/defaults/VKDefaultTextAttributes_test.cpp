/*
 * Checks how the default formatting records become a TextDefault dictionary, and how single
 * records are reset, copied and released. The first test walks the expectation rows and the
 * dictionary side by side, with the ids that giveStandardIDs puts into the document and
 * expectedNumber gives back. The tests of set-up build on its running once per document: a value
 * that must survive it is written beforehand, and another language type needs another document.
 */
#include "engine/model/defaults/VKDefaultTextAttributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/defaults/AttributeDictionaryComparison.h"
#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKTextDefaultRowsExpected.h"

namespace {

// The three ids differ from one another, so a value taken from the wrong field fails the
// comparison.
constexpr int32_t kBlack = 11;
constexpr int32_t kNone = 14;
constexpr int32_t kNoCharacterStyle = 4100;

// Must run before the dictionary is built, since the values in it are compared with these ids.
void giveStandardIDs(VKDocumentDataRec *rec) {
  rec->blackSwatchID = kBlack;
  rec->noneSwatchID = kNone;
  rec->builtInIDs[kVKSlotNoCharacterStyle] = kNoCharacterStyle;
}

// Serves the rows that reach the last branch of the test's switch. Sources that stand for a
// document id or a fixed default give a constant; the rest carry their number in the row.
double expectedNumber(const VKTextDefaultExpectation &row) {
  switch (row.source) {
    case VKTextDefaultSource::blackSwatch:
      return kBlack;
    case VKTextDefaultSource::noneSwatch:
      return kNone;
    case VKTextDefaultSource::noCharacterStyle:
      return kNoCharacterStyle;
    case VKTextDefaultSource::language:
      return 85;
    case VKTextDefaultSource::font:
      return kVKDefaultFontID;
    default:
      return row.number;
  }
}

TEST(VKCreateDefaultTextAttributes, HoldsEveryListedAttributeWithItsDefaultInOrder) {
  DefaultsTestDocument document;
  giveStandardIDs(document.rec);
  auto dictionary = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTextAttributes(document.rec));
  ASSERT_TRUE(dictionary);

  const VKIDMLSchemaEntry *element = VKIDMLSchemaElement(kVKTextDefaultKind);
  int64_t index = 0;
  for (const VKTextDefaultExpectation &row : kVKTextDefaultExpectations) {
    SCOPED_TRACE(row.name);
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(element, row.name);
    // A skipped row leaves index alone, so index counts matched rows only and stays in step with
    // the dictionary's entries.
    if (entry == nullptr) continue;  // not an attribute of TextDefault
    ASSERT_LT(index, dictionary->count());
    EXPECT_EQ(dictionary->keyAtIndex(index), entry->key);
    ++index;
    // An unlikely start value: if no number gets written, the comparison fails instead of passing
    // by chance on 0.
    double number = -12345;
    const VKAttributeValue *value = VKGetAttribute(dictionary.get(), entry->key, &number);
    ASSERT_NE(value, nullptr);
    switch (row.source) {
      case VKTextDefaultSource::string: {
        ASSERT_EQ(value->type, kVKAttributeTypeString);
        const auto *text = static_cast<const VKString *>(value->value.object);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isEqualToCString(row.text));
        break;
      }
      case VKTextDefaultSource::strokeType:
        ASSERT_EQ(value->type, kVKAttributeTypeIntPair);
        EXPECT_EQ(value->value.pair[0], 0);
        EXPECT_EQ(value->value.pair[1], row.number);
        break;
      case VKTextDefaultSource::bullet:
        ASSERT_EQ(value->type, kVKAttributeTypeIntPair);
        EXPECT_EQ(value->value.pair[1], row.number);
        break;
      case VKTextDefaultSource::point:
        ASSERT_EQ(value->type, kVKAttributeTypePoint);
        EXPECT_EQ(value->value.real, row.number);
        EXPECT_EQ(value->second.real, row.number);
        break;
      case VKTextDefaultSource::tabList:
        EXPECT_EQ(value->value.object, nullptr);
        break;
      case VKTextDefaultSource::present:
        EXPECT_EQ(value->type, kVKAttributeTypePresent);
        break;
      default:
        // A value without a type has no number to compare; its key and position were checked
        // above.
        if (value->type == kVKAttributeTypeNone) break;
        EXPECT_DOUBLE_EQ(number, expectedNumber(row));
    }
  }
  // Catches entries left over in the dictionary after the last matched row.
  EXPECT_EQ(index, dictionary->count());
  // The fixed count catches attributes lost from both sides at once, which the comparison with
  // count() would let through.
  EXPECT_EQ(index, 264);  // RubyFlag and RubyString are not TextDefault attributes
}

TEST(VKCreateDefaultTextAttributes, SetsTheRecordsOnceAndBuildsEqualDictionaries) {
  DefaultsTestDocument document;
  // Written before the first build, so set-up finds a font id and keeps it instead of putting 62
  // there.
  document.rec->defaultCharAttribs.appliedFont = 4711;
  auto first = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTextAttributes(document.rec));
  document.rec->defaultCharAttribs.pointSize = 30;  // a reader's change after set-up stays
  VKInitDefaultTextAttribs(document.rec);
  EXPECT_EQ(document.rec->defaultCharAttribs.pointSize, 30);
  // Back to the default size, because the second dictionary is built from the record as it stands
  // now and must equal the first.
  document.rec->defaultCharAttribs.pointSize = 12;
  auto second = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTextAttributes(document.rec));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_TRUE(AttributeDictionariesEqual(first.get(), second.get()));
  double font = 0;
  VKGetAttribute(first.get(), 6955, &font);
  EXPECT_EQ(font, 4711);
}

TEST(VKInitDefaultTextAttribs, TakesTheLanguageFromTheLanguageType) {
  // Types 0 and 9999 both end at 85: no table row has region 9999, so US English stands in for it.
  const struct {
    int32_t languageType;
    int32_t language;
  } cases[] = {{0, 85}, {1, 91}, {-1, 63}, {3, 113}, {9999, 85}};
  for (const auto &testCase : cases) {
    // A new document for each case, since records already set would keep the language of the case
    // before.
    DefaultsTestDocument document(testCase.languageType);
    VKInitDefaultTextAttribs(document.rec);
    EXPECT_EQ(document.rec->defaultParaAttribs.appliedLanguage, testCase.language)
        << testCase.languageType;
    EXPECT_EQ(document.rec->defaultCharAttribs.appliedLanguage, testCase.language)
        << testCase.languageType;
  }
}

TEST(VKResetCharAttribs, KeepsTheRecordsOwnStringsAndTakesEveryOtherField) {
  DefaultsTestDocument document;
  VKInitDefaultTextAttribs(document.rec);
  VKCharAttribs record;
  record.fontStyleName = VKRef<VKString>::adopt(new VKString("Bold"));
  record.pointSize = 99;
  VKResetCharAttribs(document.rec, &record);
  EXPECT_TRUE(record.fontStyleName->isEqualToCString("Bold"));
  EXPECT_EQ(record.pointSize, 12);
  // A member that was null stays null; the reset does not fill it from the default record.
  EXPECT_EQ(record.readerTexts[0].get(), nullptr);
  // The reset must not carry the record's own "Bold" back into the document default.
  EXPECT_TRUE(document.rec->defaultCharAttribs.fontStyleName->isEqualToCString("Regular"));

  VKParaAttribs paragraph;
  VKResetParaAttribs(document.rec, &paragraph);
  EXPECT_EQ(paragraph.readerObjects[1].get(), nullptr);
  EXPECT_EQ(paragraph.autoLeading, 1.2);
}

TEST(VKCopyCharAttribs, LeavesTheCopyValidAfterTheSourceIsReleased) {
  VKCharAttribs source;
  source.fontStyleName = VKRef<VKString>::adopt(new VKString("Italic"));
  VKCharAttribs copy;
  VKCopyCharAttribs(&source, &copy);
  // Drops only the source's reference; the copy's own one keeps the string alive.
  VKReleaseCharAttribs(&source);
  EXPECT_EQ(source.fontStyleName.get(), nullptr);
  ASSERT_TRUE(copy.fontStyleName);
  EXPECT_TRUE(copy.fontStyleName->isEqualToCString("Italic"));
}

}  // namespace
