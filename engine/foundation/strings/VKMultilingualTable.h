#pragma once

// Words the engine writes into documents or shows in progress texts, each in
// nine languages. The caller picks the table; the process-wide language type
// (VKLanguageType.h) picks the column. The tables themselves are in
// VKMultilingualStrings.h.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

constexpr int kVKLanguageColumnCount = 9;

// One word as 0-terminated Mac OS Roman texts, in the column order English,
// French, German, Italian, Dutch, Swedish, Spanish, Danish, Norwegian.
struct VKMultilingualTable {
  const char *entries[kVKLanguageColumnCount];
};

// The column of a language type: French for 1 and 18, German for 3 and 19,
// Italian 4, Dutch 5, Swedish 7, Spanish 8, Danish 9, Norwegian 12, English for
// every other value.
int VKLanguageColumn(int32_t languageType);

// The word in the current language (English when that entry is empty) into
// out; a null table leaves out empty.
void VKLocalizedUniStr(const VKMultilingualTable *table, VKUniStr1024 *out);
// The same word as UTF-8 into buffer, which holds kVKCStringBufferSize bytes;
// a null table gives the empty text.
void VKLocalizedCString(const VKMultilingualTable *table, char *buffer);
// The entry of one column (0 English ... 8 Norwegian) as UTF-8 into buffer
// (kVKCStringBufferSize bytes), as it stands, even when empty; a null table
// or a column outside the nine gives the empty text.
void VKMultilingualEntryCString(const VKMultilingualTable *table, int column, char *buffer);
// True when text equals, unit for unit, the word in any of the nine languages;
// for the "Color" table "Colour" matches too. False for a null table.
bool VKMatchesLocalizedString(const VKUniStr1024 *text, const VKMultilingualTable *table);
