#pragma once

// The text languages the document model knows: their IDML Language element
// values, the model's language number (the key of a document's language
// lists), and the classic Mac OS region code each stands for.

#include <cstdint>

struct VKLanguageRow {
  const char *selfName;  // the IDML name with ":" written "%3a", as in Self
  const char *name;
  const char *singleQuotes;
  const char *doubleQuotes;
  const char *primaryName;
  const char *subName;
  int64_t id;
  const char *hyphenationVendor;
  const char *spellingVendor;
  int32_t number;
  int32_t primaryCode;
  int32_t subCode;
  int32_t regionCode;  // -1: none
};

constexpr int kVKLanguageCount = 57;

// kVKLanguageCount rows, then an end mark whose selfName is empty.
extern const VKLanguageRow VKLanguageTable[kVKLanguageCount + 1];

// Language numbers of some rows.
constexpr int32_t kVKLanguageNumberNone = 63;  // "[No Language]"
constexpr int32_t kVKLanguageNumberEnglishUSA = 85;
constexpr int32_t kVKLanguageNumberHebrew = 114;
constexpr int32_t kVKLanguageNumberArabic = 115;
constexpr int32_t kVKLanguageNumberFarsi = 116;

// The number of the first row whose region code is regionCode; 0 when none.
int32_t VKLanguageForRegionCode(int32_t regionCode);
