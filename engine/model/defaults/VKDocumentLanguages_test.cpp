/*
 * Checks which languages get into a document's two lists, with which texts, and that a repeated
 * request leaves listed entries alone. The tests compare the lists with the language table itself,
 * so a changed row needs no change here unless it alters a count or one of the numbers and texts
 * written out below. Most calls go through the bulk path, which shares strings between rows; the
 * single-language path makes each string anew, and both must give the same kind of entry.
 */
#include "engine/model/defaults/VKDocumentLanguages.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKLanguageSettings.h"

namespace {

// The table has 57 rows, and four of their numbers are added only on request, which leaves 53 for
// number 0.
TEST(VKInitDocumentLanguages, AddsAllButTheLanguagesAskedForByNumberOnly) {
  DefaultsTestDocument document;
  VKInitDocumentLanguages(document.rec, 0);
  ASSERT_NE(document.rec->languages, nullptr);
  EXPECT_EQ(document.rec->languages->count(), 53);
  EXPECT_EQ(document.rec->linguistics->count(), 53);
  for (int32_t number : {58, 116, 117, 199}) {
    EXPECT_EQ(document.rec->languages->objectForKey(number), nullptr) << number;
  }

  DefaultsTestDocument austrian;
  VKInitDocumentLanguages(austrian.rec, 117);
  ASSERT_EQ(austrian.rec->languages->count(), 1);
  const auto *language = dynamic_cast<VKLanguage *>(austrian.rec->languages->objectForKey(117));
  ASSERT_NE(language, nullptr);
  // The language list takes selfName, where ":" is written "%3a", not the plain name that the
  // linguistics entry gets.
  EXPECT_TRUE(language->record.Name->isEqualToCString("German%3a Austrian"));
}

// Every text of every standard language is its own row's, whichever texts
// the rows share.
TEST(VKInitDocumentLanguages, GivesEachLanguageItsRowsTexts) {
  // The bulk call hands out shared strings from a small store of recent texts, so a mix-up there
  // would show as one row carrying another row's text.
  DefaultsTestDocument document;
  VKInitDocumentLanguages(document.rec, 0);
  int checked = 0;
  // Row 0 counts as seen from the start because its entry is named "Neutral" rather than by the
  // row's own texts.
  std::set<int32_t> seen = {VKLanguageTable[0].number};
  for (int index = 1; index < kVKLanguageCount; ++index) {
    const VKLanguageRow &row = VKLanguageTable[index];
    // A later row of a number already listed is not the listed language.
    if (!seen.insert(row.number).second) continue;
    const auto *language =
        dynamic_cast<const VKLanguage *>(document.rec->languages->objectForKey(row.number));
    const auto *linguistic =
        dynamic_cast<const VKLinguistic *>(document.rec->linguistics->objectForKey(row.number));
    // The four languages added only by number are not in the list and are passed over without
    // being counted.
    if (language == nullptr) continue;
    ASSERT_NE(linguistic, nullptr) << row.selfName;
    const VKLinguisticRec &settings = linguistic->record;
    EXPECT_TRUE(language->record.Name->isEqualToCString(row.selfName)) << row.selfName;
    EXPECT_TRUE(settings.Name->isEqualToCString(row.name)) << row.selfName;
    EXPECT_TRUE(settings.PrimaryLanguageName->isEqualToCString(row.primaryName)) << row.selfName;
    EXPECT_TRUE(settings.SublanguageName->isEqualToCString(row.subName)) << row.selfName;
    EXPECT_TRUE(settings.SpellingVendor->isEqualToCString(row.spellingVendor)) << row.selfName;
    EXPECT_TRUE(settings.HyphenationVendor->isEqualToCString(row.hyphenationVendor))
        << row.selfName;
    ++checked;
  }
  // Row 0 is listed but was not checked, hence one less: 52 checked of 53. This also shows that
  // the skip above did not hide a missing language.
  EXPECT_EQ(checked, document.rec->languages->count() - 1);
}

TEST(VKInitDocumentLanguages, KeepsTheLanguagesTheListAlreadyHolds) {
  DefaultsTestDocument document;
  VKAddDocumentLanguage(document.rec, 63);
  VKAddDocumentLanguage(document.rec, 117);  // asked for by number only
  // The objects themselves are remembered, since an entry replaced by an equal one would leave the
  // count unchanged.
  const VKObject *neutral = document.rec->languages->objectForKey(63);
  const VKObject *austrian = document.rec->languages->objectForKey(117);
  VKInitDocumentLanguages(document.rec, 0);
  // Language 63 is one of the 53 standard ones and 117 is not, so the total is 53 + 1 = 54.
  EXPECT_EQ(document.rec->languages->count(), 54);
  EXPECT_EQ(document.rec->linguistics->count(), 54);
  EXPECT_EQ(document.rec->languages->objectForKey(63), neutral);
  EXPECT_EQ(document.rec->languages->objectForKey(117), austrian);
  // Added first, 63 keeps the first place; the bulk call puts new languages in without moving it.
  EXPECT_EQ(document.rec->languages->keyAtIndex(0), 63);
  // Asking by number for a language already held must not add or replace anything either.
  VKInitDocumentLanguages(document.rec, 117);
  EXPECT_EQ(document.rec->languages->count(), 54);
  EXPECT_EQ(document.rec->languages->objectForKey(117), austrian);
}

TEST(VKAddDocumentLanguage, NamesTheNoLanguageRowNeutralAndAddsOnce) {
  DefaultsTestDocument document;
  VKAddDocumentLanguage(document.rec, 63);
  // The second call finds 63 in the language list and returns before it touches either list.
  VKAddDocumentLanguage(document.rec, 63);
  ASSERT_EQ(document.rec->languages->count(), 1);
  ASSERT_EQ(document.rec->linguistics->count(), 1);
  const auto *language = dynamic_cast<VKLanguage *>(document.rec->languages->objectForKey(63));
  const auto *linguistic =
      dynamic_cast<VKLinguistic *>(document.rec->linguistics->objectForKey(63));
  ASSERT_TRUE(language != nullptr && linguistic != nullptr);
  EXPECT_TRUE(language->record.Name->isEqualToCString("Neutral"));
  EXPECT_TRUE(linguistic->record.Name->isEqualToCString("Neutral"));
  EXPECT_TRUE(linguistic->record.SpellingVendor->isEqualToCString("$ID/"));
  EXPECT_TRUE(linguistic->record.HyphenationVendor->isEqualToCString("$ID/"));
  // The code is set whenever the row's vendor text is not empty, and "$ID/" counts as a text.
  EXPECT_EQ(linguistic->record.spellingVendorCode, 0x1E601);
  EXPECT_EQ(linguistic->record.hyphenationVendorCode, 0x1E601);

  VKAddDocumentLanguage(document.rec, 115);  // Arabic: no hyphenation vendor
  const auto *arabic = dynamic_cast<VKLinguistic *>(document.rec->linguistics->objectForKey(115));
  ASSERT_NE(arabic, nullptr);
  // The two vendor codes are set independently: hyphenation stays 0 here while spelling gets its
  // code.
  EXPECT_EQ(arabic->record.hyphenationVendorCode, 0);
  EXPECT_EQ(arabic->record.spellingVendorCode, 0x1E601);
  EXPECT_EQ(arabic->record.Id, 257);
}

// The lists are made before the table is searched, so they exist, though empty, when no row has
// the number.
TEST(VKAddDocumentLanguage, MakesTheListsEvenForAnUnknownNumber) {
  DefaultsTestDocument document;
  VKAddDocumentLanguage(document.rec, 4242);
  ASSERT_NE(document.rec->languages, nullptr);
  ASSERT_NE(document.rec->linguistics, nullptr);
  EXPECT_EQ(document.rec->languages->count(), 0);
}

}  // namespace
