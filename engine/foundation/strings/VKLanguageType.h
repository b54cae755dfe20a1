#pragma once

// The engine's language type: the classic Mac OS region code of the user's
// interface language. It picks the column of the multilingual string tables
// and the default paper size. -1 until the first reader set-up fills it.

#include <cstdint>

constexpr int32_t kVKLanguageTypeUnset = -1;

constexpr int32_t kVKLanguageEnglish = 0;
constexpr int32_t kVKLanguageFrench = 1;
constexpr int32_t kVKLanguageBritishEnglish = 2;
constexpr int32_t kVKLanguageGerman = 3;
constexpr int32_t kVKLanguageItalian = 4;
constexpr int32_t kVKLanguageDutch = 5;
constexpr int32_t kVKLanguageSwedish = 7;
constexpr int32_t kVKLanguageSpanish = 8;
constexpr int32_t kVKLanguageDanish = 9;
constexpr int32_t kVKLanguageNorwegian = 12;
constexpr int32_t kVKLanguageSwissFrench = 18;
constexpr int32_t kVKLanguageSwissGerman = 19;

// Readers may set it up on several threads at once, so it is kept atomically.
int32_t VKLanguageType();
void VKSetLanguageType(int32_t languageType);
