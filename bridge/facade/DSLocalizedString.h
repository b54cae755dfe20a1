#pragma once

// Texts the facades show to the user, looked up by key in the application's
// string table. The table is the English one, whose keys are the English
// texts themselves, so a key answers itself.

#include <cstdint>
#include <string>

std::string DSLocalizedString(const char *key);

// The localized text of key with its first "%d" replaced by number (object
// titles such as "Story: %d"); a text without "%d" is returned as it is.
std::string DSLocalizedNumbered(const char *key, uint32_t number);

// Whether the user's locale is "en_US" (compared without regard to case;
// "en-US" counts the same).
bool DSCurrentLocaleIsUSEnglish();
