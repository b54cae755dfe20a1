/*
 * Checks both kind lookups against literal values, inside the table and past both its ends.
 */
#include "engine/fonts_colours/fonts/VKFontKind.h"

#include <gtest/gtest.h>

#include <string>

TEST(VKFontKind, NamesAndShortCodes) {
  struct Case {
    int32_t kind;
    const char *name;
    const char *shortCode;
  };
  // Raw numbers, not enumerators, pin the numbering itself. The rows include codes shared by two
  // kinds, such as 6 and 7 with "OTCFF".
  const Case cases[] = {
      {0, "Type1", "T1"},
      {1, "TrueType", "TT"},
      {6, "OpenType", "OTCFF"},
      {7, "OpenTypeCFF", "OTCFF"},
      {9, "OpenTypeTT", "OTTT"},
      {10, "TrueTypeC", "TTC"},
      {19, "TrueTypeEmoji", "TTEmoji"},
      {21, "TrueTypeSVG", "TTEmoji"},
      {20, "OpenTypeEmoji", "OTEmoji"},
      {22, "OpenTypeSVG", "OTEmoji"},
      {25, "PS", "PS"},
      {26, "PFB", "FNT"},
      {27, "Unknown", "FNT"},
  };
  for (const Case &entry : cases) {
    EXPECT_EQ(std::string(VKFontKindName(entry.kind)), entry.name) << entry.kind;
    EXPECT_EQ(std::string(VKFontKindShortCode(entry.kind)), entry.shortCode) << entry.kind;
  }
}

TEST(VKFontKind, ValuesOutsideTheTable) {
  EXPECT_EQ(VKFontKindName(-1), nullptr);
  // The table has 28 rows, so 27 is the last index and 28 the first outside it.
  EXPECT_EQ(VKFontKindName(28), nullptr);
  EXPECT_STREQ(VKFontKindShortCode(-1), "FNT");
  EXPECT_STREQ(VKFontKindShortCode(28), "FNT");
  EXPECT_STREQ(VKFontKindShortCode(1000), "FNT");
}
