/*
 * Computes SHA-512 and SHA-384 through one mbed TLS context. The variant is chosen once at the
 * start and kept in the context, so updates are shared and the finish writes 64 or 48 bytes
 * accordingly. Finishing frees the context; a new hash needs a new init.
 */
#include "engine/pdf/file/security/VKSHA512.h"

namespace {

void start(VKSHA512Context *context, int is384) {
  mbedtls_sha512_init(&context->state);
  mbedtls_sha512_starts_ret(&context->state, is384);
}

void finish(VKSHA512Context *context, uint8_t *digest) {
  mbedtls_sha512_finish_ret(&context->state, digest);
  mbedtls_sha512_free(&context->state);
}

}  // namespace

void VKSHA512Init(VKSHA512Context *context) { start(context, 0); }

void VKSHA384Init(VKSHA512Context *context) { start(context, 1); }

void VKSHA512Update(VKSHA512Context *context, const uint8_t *bytes, uint64_t length) {
  // Returning here lets an empty input come with a null pointer.
  if (length == 0) return;
  mbedtls_sha512_update_ret(&context->state, bytes, static_cast<size_t>(length));
}

void VKSHA384Update(VKSHA512Context *context, const uint8_t *bytes, uint64_t length) {
  VKSHA512Update(context, bytes, length);
}

void VKSHA512Final(VKSHA512Context *context, uint8_t digest[64]) { finish(context, digest); }

void VKSHA384Final(VKSHA512Context *context, uint8_t digest[48]) { finish(context, digest); }
