#pragma once

// Texts the facades show to the user, looked up by key in the application's
// string table. The table is the English one, whose keys are the English
// texts themselves, so a key answers itself.

#include <string>

std::string DSLocalizedString(const char *key);

// Whether the user's locale is "en_US" (compared without regard to case;
// "en-US" counts the same).
bool DSCurrentLocaleIsUSEnglish();
