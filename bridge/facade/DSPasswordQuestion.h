#pragma once

// The texts of the question for an encrypted document's password, which
// whoever answers a reader's password provider shows.

#include <cstdint>

// The message of the question after attempt failed tries.
const char *DSPasswordPromptMessage(int32_t attempt);
// The informative text below it.
const char *DSPasswordPromptText();
