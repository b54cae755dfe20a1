/*
 * Keys, runs and frees an mbed TLS RC4 state. The state holds the key stream position, so the key
 * comes first, then the data in order, then the clear.
 */
#include "engine/pdf/file/security/VKRC4.h"

#include <algorithm>

void VKRC4SetKey(VKRC4State *state, int32_t keyLength, const uint8_t *key) {
  mbedtls_arc4_init(&state->state);
  mbedtls_arc4_setup(&state->state, key, static_cast<unsigned int>(std::clamp(keyLength, 1, 256)));
}

void VKRC4Crypt(VKRC4State *state, int64_t length, const uint8_t *input, uint8_t *output) {
  if (length <= 0) return;
  mbedtls_arc4_crypt(&state->state, static_cast<size_t>(length), input, output);
}

void VKRC4Clear(VKRC4State *state) { mbedtls_arc4_free(&state->state); }
