#pragma once

// RC4 for the standard security handler, on mbed TLS. Consecutive calls of
// VKRC4Crypt continue one key stream.
//
// The work is mbed TLS's, as for the other primitives of the handler (see
// VKAES.h).

#include <cstdint>

#include <mbedtls/arc4.h>

struct VKRC4State {
  mbedtls_arc4_context state;
};

// Key schedule for a key of 1 to 256 bytes (longer keys use their first 256).
void VKRC4SetKey(VKRC4State *state, int32_t keyLength, const uint8_t *key);
// XORs length bytes with the key stream; input and output may be the same.
void VKRC4Crypt(VKRC4State *state, int64_t length, const uint8_t *input, uint8_t *output);
// Clears the state.
void VKRC4Clear(VKRC4State *state);
