#include "engine/model/defaults/VKDocumentLanguages.h"

#include <bitset>
#include <new>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKLanguageSettings.h"

namespace {

constexpr int64_t kListCapacity = 57;
constexpr int64_t kListGrowStep = 64;
constexpr int32_t kVendorCode = 0x1E601;
constexpr const char *kNeutralName = "Neutral";

// Languages that only a request for their own number adds.
bool addedOnlyByNumber(int32_t number) {
  return number == 58 || number == 116 || number == 117 || number == 199;
}

bool makeList(VKBinaryDict **list) {
  if (*list == nullptr) *list = new (std::nothrow) VKBinaryDict(kListCapacity, kListGrowStep);
  return *list != nullptr;
}

bool holdsLanguage(const VKBinaryDict *languages, int32_t number) {
  if (languages == nullptr) return false;
  for (int64_t index = 0; index < languages->count(); ++index) {
    const auto *language = dynamic_cast<const VKLanguage *>(languages->objectAtIndex(index));
    if (language != nullptr && language->record.number == number) return true;
  }
  return false;
}

VKRef<VKString> newString(const char *text) {
  return VKRef<VKString>::adopt(new (std::nothrow) VKString(text));
}

// VKAddDocumentLanguage for a language the list is known not to hold.
void addLanguage(VKDocumentDataRec *rec, int32_t number) {
  if (!makeList(&rec->languages) || !makeList(&rec->linguistics)) return;

  for (int index = 0; index < kVKLanguageCount; ++index) {
    const VKLanguageRow &row = VKLanguageTable[index];
    if (row.number != number) continue;
    const bool neutral = index == 0;

    auto language = VKRef<VKLanguage>::adopt(new (std::nothrow) VKLanguage());
    auto linguistic = VKRef<VKLinguistic>::adopt(new (std::nothrow) VKLinguistic());
    if (!language || !linguistic) return;
    language->record.number = number;
    language->record.Name = newString(neutral ? kNeutralName : row.selfName);

    VKLinguisticRec &settings = linguistic->record;
    settings.number = number;
    settings.Name = newString(neutral ? kNeutralName : row.name);
    settings.PrimaryLanguageName = newString(row.primaryName);
    settings.SublanguageName = newString(row.subName);
    settings.Id = static_cast<int16_t>(row.id);
    settings.SpellingVendor = newString(row.spellingVendor);
    if (row.spellingVendor[0] != 0) settings.spellingVendorCode = kVendorCode;
    settings.HyphenationVendor = newString(row.hyphenationVendor);
    if (row.hyphenationVendor[0] != 0) settings.hyphenationVendorCode = kVendorCode;
    if (!language->record.Name || !settings.Name || !settings.PrimaryLanguageName ||
        !settings.SublanguageName || !settings.SpellingVendor || !settings.HyphenationVendor) {
      return;
    }
    // The linguistics entry goes in first so that a failure leaves the
    // language unlisted and a later call can add it again.
    rec->linguistics->setObjectForKey(linguistic.get(), number, kVKValueTypeObject, 0);
    rec->languages->setObjectForKey(language.get(), number, kVKValueTypeObject, 0);
    return;
  }
}

}  // namespace

void VKAddDocumentLanguage(VKDocumentDataRec *rec, int32_t number) {
  if (rec == nullptr || holdsLanguage(rec->languages, number)) return;
  addLanguage(rec, number);
}

void VKInitDocumentLanguages(VKDocumentDataRec *rec, int32_t number) {
  if (rec == nullptr || !makeList(&rec->languages) || !makeList(&rec->linguistics)) return;
  // Which table rows' languages the list holds, found in one pass over it
  // rather than one per row.
  std::bitset<kVKLanguageCount> held;
  for (int64_t item = 0; item < rec->languages->count(); ++item) {
    const auto *language = dynamic_cast<const VKLanguage *>(rec->languages->objectAtIndex(item));
    if (language == nullptr) continue;
    for (int index = 0; index < kVKLanguageCount; ++index) {
      if (VKLanguageTable[index].number == language->record.number) held.set(index);
    }
  }
  for (int index = 0; index < kVKLanguageCount; ++index) {
    const int32_t rowNumber = VKLanguageTable[index].number;
    const bool wanted = number == 0 ? !addedOnlyByNumber(rowNumber) : number == rowNumber;
    if (!wanted || held.test(index)) continue;
    addLanguage(rec, rowNumber);
    const auto *added = dynamic_cast<const VKLanguage *>(rec->languages->objectForKey(rowNumber));
    if (added == nullptr || added->record.number != rowNumber) continue;
    // Rows that share the number now count as held too.
    for (int other = index; other < kVKLanguageCount; ++other) {
      if (VKLanguageTable[other].number == rowNumber) held.set(other);
    }
  }
}
