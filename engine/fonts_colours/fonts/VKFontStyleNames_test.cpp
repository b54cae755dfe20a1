/*
 * Checks the class lookups, the name splitter, the object built from a split and the alias table
 * through their public functions. The lookups and the splitter run over tables of cases whose
 * expected values show where the two ways of cutting a name differ. The last two tests follow the
 * ownership of the returned object and the conditions under which aliases leave a font unchanged.
 */
#include "engine/fonts_colours/fonts/VKFontStyleNames.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKCompositeFont.h"

namespace {

TEST(VKFontStyleNames, ClassFromName) {
  EXPECT_EQ(VKFontStyleClassFromName("Bold", kVKStyleClassItalic), kVKStyleClassBold);
  EXPECT_EQ(VKFontStyleClassFromName("BoldItalic", kVKStyleClassBold), kVKStyleClassBoldItalic);
  // Lower-case "bold" is in no table, so it falls back to regular.
  EXPECT_EQ(VKFontStyleClassFromName("bold", kVKStyleClassRegular), kVKStyleClassRegular);
  EXPECT_EQ(VKFontStyleClassFromName("Oblique", 0), kVKStyleClassItalic);
  EXPECT_EQ(VKFontStyleClassFromName("Unheard", 0), kVKStyleClassRegular);
  // 9 is no class, so the preference is skipped and the tables are searched in order.
  EXPECT_EQ(VKFontStyleClassFromName("Bold", 9), kVKStyleClassBold);
  // Null is regular even with bold preferred: the preference does not serve as a default.
  EXPECT_EQ(VKFontStyleClassFromName(nullptr, 1), kVKStyleClassRegular);
}

TEST(VKFontStyleNames, ClassFromFontNames) {
  struct Case {
    const char *name;
    // Expected class when the text after the first separator is looked up; the field below is for
    // the text after the last hyphen with separators removed.
    int byFirstSeparator;
    int compact;
  };
  // The second and third rows pull the functions apart. "Helvetica-Bold-Oblique" gives
  // "Bold-Oblique" (0) against "Oblique" (2); "Arial,Bold" gives "Bold" (1) against "ArialBold"
  // (0).
  const Case cases[] = {
      {"Arial-BoldMT", 1, 1},
      {"Helvetica-Bold-Oblique", 0, 2},
      {"Arial,Bold", 1, 0},
      {"Arial_Bold_Italic", 0, 0},
      {"Times-BoldItalic", 3, 3},
      {"Courier", 0, 0},
      {"", 0, 0},
  };
  for (const Case &entry : cases) {
    EXPECT_EQ(VKFontStyleClassFromFontName(entry.name, 0), entry.byFirstSeparator) << entry.name;
    EXPECT_EQ(VKFontStyleClassFromCompactName(entry.name, 0), entry.compact) << entry.name;
  }
  EXPECT_EQ(VKFontStyleClassFromFontName(nullptr, 0), 0);
  EXPECT_EQ(VKFontStyleClassFromCompactName(nullptr, 0), 0);
}

TEST(VKFontStyleNames, SplitFontName) {
  struct Case {
    const char *name;
    const char *family;
    int hasHyphen;
    const char *familyPart;
    const char *stylePart;
  };
  // "TimesNewRoman" and "Times New Roman" must split alike, since capitals are spaced before style
  // words are sought. "Garamond-" shows that hasHyphen records the hyphen even when no style
  // follows it.
  const Case cases[] = {
      {"MinionPro-BoldIt", nullptr, 1, "Minion Pro", "Bold It"},
      {"TimesNewRoman-Bold", nullptr, 1, "Times New Roman", "Bold"},
      {"ITCStoneSerif-Semibold", nullptr, 1, "ITC Stone Serif", "Semibold"},
      {"Helvetica-Bold-Oblique", nullptr, 1, "Helvetica", "Bold Oblique"},
      {"TimesNewRoman", nullptr, 0, "Times New", "Roman"},
      {"Arial Bold Italic", nullptr, 0, "Arial", "Bold Italic"},
      {"Times New Roman", nullptr, 0, "Times New", "Roman"},
      {"Bold Condensed", nullptr, 0, "Bold Condensed", ""},
      {"courier", nullptr, 0, "courier", ""},
      {"Minion Pro Semibold", "Minion Pro", 0, "Minion Pro", "Semibold"},
      {"MinionPro-BoldIt", "minion", 1, "minion", "Pro Bold It"},
      {"Garamond-", nullptr, 1, "Garamond", ""},
      {"", nullptr, 0, "", ""},
  };
  for (const Case &entry : cases) {
    SCOPED_TRACE(entry.name);
    VKRef<VKString> name = VKRef<VKString>::adopt(new VKString(entry.name));
    // Stays null for rows without a family, which makes the splitter skip its family step.
    VKRef<VKString> family;
    if (entry.family != nullptr) family = VKRef<VKString>::adopt(new VKString(entry.family));
    VKFontNameParts parts;
    VKSplitFontName(name.get(), family.get(), &parts);
    EXPECT_EQ(parts.hasHyphen, entry.hasHyphen);
    EXPECT_EQ(parts.familyPart, entry.familyPart);
    EXPECT_EQ(parts.stylePart, entry.stylePart);
  }
}

TEST(VKFontStyleNames, StyleNameObject) {
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("MinionPro-BoldIt"));
  VKFontStyleName *styleName = VKFontStyleNameFromFontName(name.get(), nullptr);
  // The new object carries one reference, the caller's, which the release below gives up.
  EXPECT_EQ(styleName->retainCount(), 1);
  EXPECT_STREQ(styleName->record.familyPart->cString(), "Minion Pro");
  EXPECT_STREQ(styleName->record.stylePart->cString(), "Bold It");
  EXPECT_EQ(styleName->record.hasHyphen, 1);
  styleName->release();

  VKRef<VKString> spaced = VKRef<VKString>::adopt(new VKString("Arial Bold Italic"));
  VKFontStyleName *split = VKFontStyleNameFromFontName(spaced.get(), nullptr);
  EXPECT_STREQ(split->record.familyPart->cString(), "Arial");
  EXPECT_STREQ(split->record.stylePart->cString(), "Bold Italic");
  EXPECT_EQ(split->record.hasHyphen, 0);
  split->release();
}

TEST(VKFontStyleNames, StoneSerifAliases) {
  // Zeroed, so each field starts as an empty string and a text found later was written by the
  // call.
  VKFontNameFields fields{};
  std::strcpy(fields.family, "ITC Stone Serif");
  std::strcpy(fields.postScriptName, "StoneSerif-SemiboldItalic");
  VKApplyFontNameAliases(&fields);
  EXPECT_STREQ(fields.name, "ITC Stone Serif Semibold Italic");
  EXPECT_STREQ(fields.fullName, "Stone Serif Semibold Italic");
  EXPECT_STREQ(fields.fullNameNative, "Stone Serif Semibold Italic");
  EXPECT_STREQ(fields.styleName, "Semibold Italic");
  EXPECT_STREQ(fields.styleNameNative, "Semibold Italic");

  VKFontNameFields other{};
  // The PostScript name is in the alias table but the family lacks "ITC", so the family test alone
  // must stop the call.
  std::strcpy(other.family, "Stone Serif");
  std::strcpy(other.postScriptName, "StoneSerif");
  std::strcpy(other.name, "kept");
  VKApplyFontNameAliases(&other);
  EXPECT_STREQ(other.name, "kept");
  std::strcpy(other.family, "ITC Stone Serif");
  // Now the family matches and the PostScript name is unlisted; "kept" must survive this path too.
  std::strcpy(other.postScriptName, "StoneSerif-Black");
  VKApplyFontNameAliases(&other);
  EXPECT_STREQ(other.name, "kept");
}

}  // namespace
