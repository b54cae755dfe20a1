#include "engine/model/defaults/VKDocumentLanguages.h"

#include <gtest/gtest.h>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/defaults/DefaultsTestDocument.h"
#include "engine/model/styles/VKLanguageSettings.h"

namespace {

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
  EXPECT_TRUE(language->record.Name->isEqualToCString("German%3a Austrian"));
}

TEST(VKInitDocumentLanguages, KeepsTheLanguagesTheListAlreadyHolds) {
  DefaultsTestDocument document;
  VKAddDocumentLanguage(document.rec, 63);
  VKAddDocumentLanguage(document.rec, 117);  // asked for by number only
  const VKObject *neutral = document.rec->languages->objectForKey(63);
  const VKObject *austrian = document.rec->languages->objectForKey(117);
  VKInitDocumentLanguages(document.rec, 0);
  EXPECT_EQ(document.rec->languages->count(), 54);
  EXPECT_EQ(document.rec->linguistics->count(), 54);
  EXPECT_EQ(document.rec->languages->objectForKey(63), neutral);
  EXPECT_EQ(document.rec->languages->objectForKey(117), austrian);
  EXPECT_EQ(document.rec->languages->keyAtIndex(0), 63);
  VKInitDocumentLanguages(document.rec, 117);
  EXPECT_EQ(document.rec->languages->count(), 54);
  EXPECT_EQ(document.rec->languages->objectForKey(117), austrian);
}

TEST(VKAddDocumentLanguage, NamesTheNoLanguageRowNeutralAndAddsOnce) {
  DefaultsTestDocument document;
  VKAddDocumentLanguage(document.rec, 63);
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
  EXPECT_EQ(linguistic->record.spellingVendorCode, 0x1E601);
  EXPECT_EQ(linguistic->record.hyphenationVendorCode, 0x1E601);

  VKAddDocumentLanguage(document.rec, 115);  // Arabic: no hyphenation vendor
  const auto *arabic = dynamic_cast<VKLinguistic *>(document.rec->linguistics->objectForKey(115));
  ASSERT_NE(arabic, nullptr);
  EXPECT_EQ(arabic->record.hyphenationVendorCode, 0);
  EXPECT_EQ(arabic->record.spellingVendorCode, 0x1E601);
  EXPECT_EQ(arabic->record.Id, 257);
}

TEST(VKAddDocumentLanguage, MakesTheListsEvenForAnUnknownNumber) {
  DefaultsTestDocument document;
  VKAddDocumentLanguage(document.rec, 4242);
  ASSERT_NE(document.rec->languages, nullptr);
  ASSERT_NE(document.rec->linguistics, nullptr);
  EXPECT_EQ(document.rec->languages->count(), 0);
}

}  // namespace
