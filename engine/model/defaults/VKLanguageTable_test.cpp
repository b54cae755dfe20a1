/*
 * Checks the language table's shape and a few of its texts, then the two lookups around it: region
 * code to language number, and locale tag to region code.
 */
#include "engine/model/defaults/VKLanguageTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/defaults/VKLocaleRegion.h"

namespace {

TEST(VKLanguageTable, HoldsFiftySevenRowsWithUniqueNumbersAndAnEndMark) {
  std::set<int32_t> numbers;
  for (int index = 0; index < kVKLanguageCount; ++index) {
    EXPECT_NE(VKLanguageTable[index].selfName[0], 0) << index;
    numbers.insert(VKLanguageTable[index].number);
  }
  // Fewer numbers than rows would mean two rows share a key of the document's lists.
  EXPECT_EQ(numbers.size(), 57u);
  EXPECT_EQ(VKLanguageTable[kVKLanguageCount].selfName[0], 0);
  EXPECT_STREQ(VKLanguageTable[55].name, "English: Australian ");
  EXPECT_STREQ(VKLanguageTable[56].spellingVendor, "Duden: Konservativ");
  EXPECT_STREQ(VKLanguageTable[11].doubleQuotes, "\xE2\x80\x9E\xE2\x80\x9C");  // „“
}

TEST(VKLanguageForRegionCode, GivesTheFirstRowWithTheRegion) {
  EXPECT_EQ(VKLanguageForRegionCode(0), 85);
  EXPECT_EQ(VKLanguageForRegionCode(71), 102);
  // The mark for no region is compared like any other code, so -1 finds the first row without a
  // region.
  EXPECT_EQ(VKLanguageForRegionCode(-1), 63);
  EXPECT_EQ(VKLanguageForRegionCode(33), 66);
  EXPECT_EQ(VKLanguageForRegionCode(9999), 0);
}

TEST(VKRegionCodeForLocaleTag, TestsThePrefixesInOrder) {
  DefaultsTestDocument document(kVKLanguageGerman);
  // Differs from the language type's 3, so the result for "x-none" cannot be mistaken for the
  // fallback.
  document.rec->localeRegion = 44;
  const struct {
    const char *tag;
    int32_t region;
  } cases[] = {
      {"EN-gb", 2},  {"en-NZ", 0},   {"en-AU", 15}, {"de-LI", 3},   {"de-at", 92},
      {"nl-BE", 26}, {"nl-NL", 5},   {"pt-PT", 10}, {"pt-BR", 71},  {"nb-NO", 12},
      {"no", 12},    {"nn-NO", 101}, {"zh_TW", 53}, {"ZH-cht", 53}, {"zh-CN", 52},
      {"ta-IN", 33}, {"x-none", 44}, {"qq", 3},     {"e", 3},       {"", 3},
  };
  // "en-NZ" has no entry of its own and ends at "en"; "qq" matches nothing, and "e" is too short.
  for (const auto &testCase : cases) {
    EXPECT_EQ(VKRegionCodeForLocaleTag(document.rec, testCase.tag), testCase.region)
        << testCase.tag;
  }
  EXPECT_EQ(VKRegionCodeForLocaleTag(document.rec, nullptr), 3);
}

}  // namespace
