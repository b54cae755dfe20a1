#pragma once

// What the engine reads of the system it runs on, once, when the first
// reader sets up a new document.

#include <cstdint>
#include <string_view>

#include "engine/foundation/strings/VKUniStr.h"

// The language type (VKLanguageType.h) of the user's first preferred
// interface language. Only the bare codes "en", "fr", "de", "it", "nl", "sv",
// "es", "da" and "nb" select a language; any other entry ("fr-FR", "no"), or
// none, gives 0 (English).
int32_t VKSystemLanguageType();

// Records the operating-system version as major x 256 + minor.
void VKRecordOSVersion();
// The recorded version, 0 until VKRecordOSVersion has run.
int64_t VKOSVersion();

// Copies a platform string (UTF-16 units) into a fixed record, cut at the
// record's capacity (1024 units, or 63 for a VKUniStr64) between characters:
// a surrogate pair that straddles the cut goes with it, so that the record
// never ends in half a character. The font code fills its name records
// through it.
void VKUniStrFromNSString(std::u16string_view text, VKUniStr1024 *destination);
void VKUniStrFromNSString(std::u16string_view text, VKUniStr64 *destination);
