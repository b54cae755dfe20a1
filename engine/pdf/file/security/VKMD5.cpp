/*
 * Feeds bytes to mbed TLS piece by piece; input split over several updates gives the same digest
 * as one update with all of it.
 */
#include "engine/pdf/file/security/VKMD5.h"

void VKMD5Init(VKMD5Context *context) {
  mbedtls_md5_init(&context->state);
  mbedtls_md5_starts_ret(&context->state);
}

void VKMD5Update(VKMD5Context *context, const uint8_t *bytes, int32_t length) {
  // A negative length cast to size_t would turn into a huge byte count.
  if (length <= 0) return;
  mbedtls_md5_update_ret(&context->state, bytes, static_cast<size_t>(length));
}

void VKMD5Final(uint8_t digest[16], VKMD5Context *context) {
  mbedtls_md5_finish_ret(&context->state, digest);
  mbedtls_md5_free(&context->state);
}
