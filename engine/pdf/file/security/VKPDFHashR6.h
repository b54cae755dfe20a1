#pragma once

// The password hash of revision 6 of the standard security handler
// (ISO 32000-2 Algorithm 2.B).

#include <cstdint>

// Passwords longer than this many bytes count with their first bytes only.
constexpr int32_t kVKPDFMaxPasswordR6 = 127;

// password: at most 127 bytes are used; salt: 8 bytes; userData: null, or
// the 48 bytes of /U for owner computations. Writes 32 bytes to hash.
void VKPDFHashR6(const uint8_t *password, int32_t passwordLength, const uint8_t salt[8],
                 const uint8_t *userData, uint8_t hash[32]);
