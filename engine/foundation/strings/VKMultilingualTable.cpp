/*
 * Looks up a word in a nine-column table by the process-wide language type and decodes it from Mac
 * OS Roman into UTF-16 or UTF-8. Both localized getters share the choice of entry with its English
 * fallback, while the getter for a given column skips that choice. Matching goes the other way and
 * compares a text with every column, so it does not depend on the current language.
 */
#include "engine/foundation/strings/VKMultilingualTable.h"

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKMacRoman.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKUnicode.h"

namespace {

// The entry of the current language, English when that one is empty.
const char *currentEntry(const VKMultilingualTable *table) {
  // The index is in range for any language type, because unknown values, the unset -1 among them,
  // map to column 0.
  const char *entry = table->entries[VKLanguageColumn(VKLanguageType())];
  if (entry == nullptr || entry[0] == 0) entry = table->entries[0];
  return entry != nullptr ? entry : "";
}

bool entryEquals(const char *entry, const VKUniStr1024 *text) {
  if (entry == nullptr) return false;
  uint32_t index = 0;
  for (; entry[index] != 0; ++index) {
    // The count is tested first, so units behind the end of the text are never compared. "Farb"
    // fails against "Farbe" here, at index 4.
    if (index >= text->count ||
        text->units[index] != VKMacRomanToUnicode(static_cast<uint8_t>(entry[index]))) {
      return false;
    }
  }
  // The entry has ended, so the text must end here too: "Farbe " has 6 units against 5 and fails.
  return index == text->count;
}

}  // namespace

int VKLanguageColumn(int32_t languageType) {
  switch (languageType) {
    case kVKLanguageFrench:
    case kVKLanguageSwissFrench:
      return 1;
    case kVKLanguageGerman:
    case kVKLanguageSwissGerman:
      return 2;
    case kVKLanguageItalian:
      return 3;
    case kVKLanguageDutch:
      return 4;
    case kVKLanguageSwedish:
      return 5;
    case kVKLanguageSpanish:
      return 6;
    case kVKLanguageDanish:
      return 7;
    case kVKLanguageNorwegian:
      return 8;
    default:
      return 0;
  }
}

void VKLocalizedUniStr(const VKMultilingualTable *table, VKUniStr1024 *out) {
  // Clearing comes before the null test, so old text does not survive a null table.
  VKUniStrClear(out);
  if (table == nullptr) return;
  for (const char *byte = currentEntry(table); *byte != 0; ++byte) {
    VKUniStrAppendChar(out, VKMacRomanToUnicode(static_cast<uint8_t>(*byte)));
  }
}

namespace {

// An entry decoded from Mac OS Roman into UTF-8, cut at kVKCStringMaxLength
// bytes between characters.
void entryToUTF8(const char *entry, char *buffer) {
  int64_t length = 0;
  for (const char *byte = entry; *byte != 0; ++byte) {
    char character[kVKUTF8MaxCharLength + 1];
    int count = VKEncodeUTF8Char(VKMacRomanToUnicode(static_cast<uint8_t>(*byte)), character);
    // Stopping before the first character that does not fit keeps length at 1024 or less, which
    // leaves the last byte of the buffer for the 0. One Mac OS Roman byte can become several UTF-8
    // bytes, so the entry's own length does not tell whether it fits.
    if (length + count > kVKCStringMaxLength) break;
    for (int index = 0; index < count; ++index) buffer[length++] = character[index];
  }
  buffer[length] = 0;
}

}  // namespace

void VKLocalizedCString(const VKMultilingualTable *table, char *buffer) {
  buffer[0] = 0;
  if (table == nullptr) return;
  entryToUTF8(currentEntry(table), buffer);
}

void VKMultilingualEntryCString(const VKMultilingualTable *table, int column, char *buffer) {
  buffer[0] = 0;
  if (table == nullptr || column < 0 || column >= kVKLanguageColumnCount) return;
  const char *entry = table->entries[column];
  if (entry != nullptr) entryToUTF8(entry, buffer);
}

bool VKMatchesLocalizedString(const VKUniStr1024 *text, const VKMultilingualTable *table) {
  if (table == nullptr) return false;
  for (const char *entry : table->entries) {
    if (entryEquals(entry, text)) return true;
  }
  // The table is known by its address, so a copy with the same words would not accept "Colour".
  return table == &kVKLocalizedColor && entryEquals("Colour", text);
}
