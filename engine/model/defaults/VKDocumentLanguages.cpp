#include "engine/model/defaults/VKDocumentLanguages.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <new>
#include <string_view>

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

// The table's texts as strings, a text met again shared with its string
// rather than made anew: a row repeats its own name in several fields, and
// the rows repeat the same few vendor names and empty texts. The lists'
// strings are only ever replaced, never changed in place. The texts met
// most recently are kept, the one used last first.
class TableTexts {
 public:
  VKRef<VKString> string(const char *text) {
    const std::string_view wanted(text);
    for (size_t index = 0; index < count_; ++index) {
      if (kept_[index].text != wanted) continue;
      std::rotate(kept_.begin(), kept_.begin() + index, kept_.begin() + index + 1);
      return kept_[0].string;
    }
    VKRef<VKString> made = newString(text);
    if (!made) return made;
    if (count_ < kept_.size()) ++count_;
    std::rotate(kept_.begin(), kept_.begin() + count_ - 1, kept_.begin() + count_);
    kept_[0] = {wanted, made};
    return made;
  }

 private:
  struct Kept {
    std::string_view text;
    VKRef<VKString> string;
  };
  std::array<Kept, 8> kept_;
  size_t count_ = 0;
};

// VKAddDocumentLanguage for a language the list is known not to hold; the
// strings come from texts when given, else each is made anew.
void addLanguage(VKDocumentDataRec *rec, int32_t number, TableTexts *texts = nullptr) {
  if (!makeList(&rec->languages) || !makeList(&rec->linguistics)) return;

  for (int index = 0; index < kVKLanguageCount; ++index) {
    const VKLanguageRow &row = VKLanguageTable[index];
    if (row.number != number) continue;
    const bool neutral = index == 0;

    auto language = VKRef<VKLanguage>::adopt(new (std::nothrow) VKLanguage());
    auto linguistic = VKRef<VKLinguistic>::adopt(new (std::nothrow) VKLinguistic());
    if (!language || !linguistic) return;
    const auto string = [texts](const char *text) {
      return texts != nullptr ? texts->string(text) : newString(text);
    };
    language->record.number = number;
    language->record.Name = string(neutral ? kNeutralName : row.selfName);

    VKLinguisticRec &settings = linguistic->record;
    settings.number = number;
    settings.Name = string(neutral ? kNeutralName : row.name);
    settings.PrimaryLanguageName = string(row.primaryName);
    settings.SublanguageName = string(row.subName);
    settings.Id = static_cast<int16_t>(row.id);
    settings.SpellingVendor = string(row.spellingVendor);
    if (row.spellingVendor[0] != 0) settings.spellingVendorCode = kVendorCode;
    settings.HyphenationVendor = string(row.hyphenationVendor);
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
  TableTexts texts;
  for (int index = 0; index < kVKLanguageCount; ++index) {
    const int32_t rowNumber = VKLanguageTable[index].number;
    const bool wanted = number == 0 ? !addedOnlyByNumber(rowNumber) : number == rowNumber;
    if (!wanted || held.test(index)) continue;
    addLanguage(rec, rowNumber, &texts);
    const auto *added = dynamic_cast<const VKLanguage *>(rec->languages->objectForKey(rowNumber));
    if (added == nullptr || added->record.number != rowNumber) continue;
    // Rows that share the number now count as held too.
    for (int other = index; other < kVKLanguageCount; ++other) {
      if (VKLanguageTable[other].number == rowNumber) held.set(other);
    }
  }
}
