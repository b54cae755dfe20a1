/*
 * Checks the word tables through the functions that read them: the column chosen for a language
 * type, the fallback to English, the decoding to UTF-16 and UTF-8, and the matching of a text
 * against all columns. Each test sets the process-wide language type before it reads a localized
 * word, and the fixture puts the old value back. Small helpers turn the fixed-size records and
 * buffers into standard strings for comparison.
 */
#include "engine/foundation/strings/VKMultilingualTable.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/io/VKSystemEnvironment.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "testing/ScopedEnvironment.h"

namespace {

// Sets the process-wide language type for one test and restores it after.
class MultilingualTable : public ::testing::Test {
 protected:
  void TearDown() override { VKSetLanguageType(saved_); }

 private:
  // Read while the fixture is constructed, which is before the test body can change the value.
  int32_t saved_ = VKLanguageType();
};

std::u16string localizedUnits(const VKMultilingualTable *table) {
  VKUniStr1024 record;
  VKLocalizedUniStr(table, &record);
  // The units are expected to end in a 0 that the count leaves out.
  EXPECT_EQ(record.units[record.count], 0);
  return std::u16string(record.units, record.count);
}

std::string localizedUTF8(const VKMultilingualTable *table) {
  char buffer[kVKCStringBufferSize];
  VKLocalizedCString(table, buffer);
  return buffer;
}

VKUniStr1024 record(const std::u16string &text) {
  VKUniStr1024 result;
  VKUniStrSetChars(&result, text.data(), static_cast<int64_t>(text.size()));
  return result;
}

TEST_F(MultilingualTable, SampleWordsComeOutInEachOfTheNineLanguages) {
  struct Language {
    int32_t languageType;
    std::u16string color;
    std::u16string gradient;
    std::u16string white;
    std::u16string noIntersectingLink;
  };
  // Language types have gaps and columns do not: type 7 reads column 5 and type 12 reads column 8.
  // English and Spanish share the word "Color", so it takes the other words of the row to tell
  // those two apart.
  const Language languages[] = {
      {0, u"Color", u"Gradient", u"White", u"<No intersecting link>"},
      {1, u"Couleur", u"Dégradé", u"Blanc", u"<Sans lien d'intersetion>"},
      {3, u"Farbe", u"Verlauf", u"Weiß", u"<Keine überschneidende Verknüpfung>"},
      {4, u"Colore", u"Sfumatura", u"Bianco", u"<Nessun collegamento intersecante>"},
      {5, u"Kleur", u"Kleurverloop", u"Wit", u"<Geen kruisende koppeling>"},
      {7, u"Färg", u"Övertoning", u"Vit", u"<Ingen överlappande länk>"},
      {8, u"Color", u"Degradado", u"Blanco", u"<Sin vínculo de intersección>"},
      {9, u"Farve", u"Forløb", u"Hvid", u"<Ingen gennemskærende lænke>"},
      {12, u"Farge", u"Forløpning", u"Hvit", u"<Ingen kryssende kobling>"},
  };
  for (const Language &language : languages) {
    SCOPED_TRACE(language.languageType);
    VKSetLanguageType(language.languageType);
    EXPECT_EQ(localizedUnits(&kVKLocalizedColor), language.color);
    EXPECT_EQ(localizedUnits(&kVKLocalizedGradient), language.gradient);
    EXPECT_EQ(localizedUnits(&kVKLocalizedWhite), language.white);
    EXPECT_EQ(localizedUnits(&kVKLocalizedNoIntersectingLink), language.noIntersectingLink);
    // Every word is also recognised whatever the current language.
    VKUniStr1024 gradient = record(language.gradient);
    // English is set before matching, so a word from another column can match only if all columns
    // are searched.
    VKSetLanguageType(0);
    EXPECT_TRUE(VKMatchesLocalizedString(&gradient, &kVKLocalizedGradient));
    EXPECT_FALSE(VKMatchesLocalizedString(&gradient, &kVKLocalizedColor));
  }
}

TEST_F(MultilingualTable, LanguageTypesWithoutAColumnGiveEnglish) {
  // -1 is the unset state and 2 is British English; neither they nor the other values have a case
  // of their own, so all end in column 0.
  for (int32_t languageType : {-1, 0, 2, 6, 13, 1000}) {
    VKSetLanguageType(languageType);
    EXPECT_EQ(localizedUTF8(&kVKLocalizedLayer), "Layer") << languageType;
  }
  // The Swiss types share the columns of plain German and French.
  VKSetLanguageType(kVKLanguageSwissGerman);
  EXPECT_EQ(localizedUTF8(&kVKLocalizedLayer), "Ebene");
  VKSetLanguageType(kVKLanguageSwissFrench);
  EXPECT_EQ(localizedUTF8(&kVKLocalizedLayer), "Calque");
  VKSetLanguageType(kVKLanguageDanish);
  EXPECT_EQ(localizedUTF8(&kVKLocalizedPaper), "Papir");
}

// The first-line word of generated paragraph style names is Spanish in the
// Spanish column, not the Dutch abbreviation.
TEST_F(MultilingualTable, TheSpanishFirstLineIsSpanish) {
  VKSetLanguageType(kVKLanguageSpanish);
  EXPECT_EQ(localizedUnits(&kVKLocalizedFirstLine), u"Primera l\u00EDnea");
  VKSetLanguageType(kVKLanguageDutch);
  EXPECT_EQ(localizedUnits(&kVKLocalizedFirstLine), u"Eerste lijn");
}

TEST_F(MultilingualTable, MacRomanEntriesBecomeUTF16AndUTF8) {
  VKSetLanguageType(kVKLanguageSwedish);
  EXPECT_EQ(localizedUnits(&kVKLocalizedColor), std::u16string(u"F\u00E4rg"));
  EXPECT_EQ(localizedUTF8(&kVKLocalizedColor), "F\xC3\xA4rg");
  VKSetLanguageType(kVKLanguageNorwegian);
  // The literal is split because a hex escape takes in every hex digit that follows, and "d" is
  // one.
  EXPECT_EQ(localizedUTF8(&kVKLocalizedRed),
            "R\xC3\xB8"
            "d");
}

TEST_F(MultilingualTable, EmptyEntryOrNullTableFallsBack) {
  // Column 1 (French) is empty and column 2 (German) is null, so the two kinds of missing entry
  // are each tried once.
  const VKMultilingualTable partial = {{"Only English", "", nullptr, "", "", "", "", "", ""}};
  VKSetLanguageType(kVKLanguageFrench);
  EXPECT_EQ(localizedUTF8(&partial), "Only English");
  VKSetLanguageType(kVKLanguageGerman);
  EXPECT_EQ(localizedUnits(&partial), u"Only English");

  // The record starts with text in it, which shows that a null table clears it and does not merely
  // leave it alone.
  VKUniStr1024 text = record(u"left over");
  VKLocalizedUniStr(nullptr, &text);
  EXPECT_EQ(text.count, 0u);
  EXPECT_EQ(text.units[0], 0);
  EXPECT_EQ(localizedUTF8(nullptr), "");
  EXPECT_FALSE(VKMatchesLocalizedString(&text, nullptr));
}

TEST_F(MultilingualTable, MatchingIsExactButAcceptsColour) {
  VKSetLanguageType(kVKLanguageEnglish);
  VKUniStr1024 colour = record(u"Colour");
  EXPECT_TRUE(VKMatchesLocalizedString(&colour, &kVKLocalizedColor));
  EXPECT_FALSE(VKMatchesLocalizedString(&colour, &kVKLocalizedLayer));
  // In turn these differ from the German word in case, by a missing last letter, by an extra
  // blank, and by being empty. The empty text would match only an empty entry.
  for (const char16_t *text : {u"farbe", u"Farb", u"Farbe ", u""}) {
    VKUniStr1024 other = record(text);
    EXPECT_FALSE(VKMatchesLocalizedString(&other, &kVKLocalizedColor));
  }
  // The language is still English here, so the German word is found by the search through all
  // columns.
  VKUniStr1024 schwarz = record(u"Schwarz");
  EXPECT_TRUE(VKMatchesLocalizedString(&schwarz, &kVKLocalizedBlack));
}

TEST_F(MultilingualTable, InterfaceLanguageNbSelectsTheNorwegianColumn) {
  ardix::testing::ScopedEnvironmentVariable language("LANGUAGE", "nb");
  // The localized getters read only the stored type, so the system's answer has to be stored
  // before it has an effect.
  VKSetLanguageType(VKSystemLanguageType());
  EXPECT_EQ(VKLanguageType(), kVKLanguageNorwegian);
  EXPECT_EQ(localizedUTF8(&kVKLocalizedMaster), "Sidemal");
  EXPECT_EQ(localizedUTF8(&kVKLocalizedFolder), "mappe");
}

// A chosen column comes out decoded whatever the interface language; a
// column outside the nine gives the empty text.
TEST_F(MultilingualTable, EntryOfAChosenColumnIgnoresTheLanguage) {
  VKSetLanguageType(kVKLanguageGerman);
  char text[kVKCStringBufferSize] = "left over";
  // Column 5 is Swedish, while the current language would pick column 2. The expected bytes also
  // show that the entry is decoded to UTF-8 on this path.
  VKMultilingualEntryCString(&kVKLocalizedColor, 5, text);
  EXPECT_STREQ(text, "F\xC3\xA4rg");
  VKMultilingualEntryCString(&kVKLocalizedFonts, 0, text);
  EXPECT_STREQ(text, "Fonts");
  // These are the nearest columns on either side of the valid range 0 to 8. The buffer still holds
  // "Fonts" on the first pass, so an empty result means it was cleared.
  for (int column : {-1, kVKLanguageColumnCount}) {
    VKMultilingualEntryCString(&kVKLocalizedFonts, column, text);
    EXPECT_STREQ(text, "");
  }
  VKMultilingualEntryCString(nullptr, 0, text);
  EXPECT_STREQ(text, "");
}

}  // namespace
