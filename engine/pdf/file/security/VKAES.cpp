/*
 * Wraps mbed TLS AES for the security handler: a set-key call prepares the context, block or CBC
 * calls then run on it, and VKAESClear ends its use.
 */
#include "engine/pdf/file/security/VKAES.h"

namespace {

bool supportedKeySize(int32_t bits) { return bits == 128 || bits == 192 || bits == 256; }

int mbedMode(int32_t mode) {
  return mode == kVKAESEncrypt ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT;
}

}  // namespace

int32_t VKAESSetEncryptKey(VKAESContext *context, const uint8_t *key, int32_t bits) {
  // Comes before the size check, so that VKAESClear can be called even after a refused size.
  mbedtls_aes_init(&context->state);
  if (!supportedKeySize(bits)) return 1;
  return mbedtls_aes_setkey_enc(&context->state, key, static_cast<unsigned int>(bits)) == 0 ? 0 : 1;
}

int32_t VKAESSetDecryptKey(VKAESContext *context, const uint8_t *key, int32_t bits) {
  mbedtls_aes_init(&context->state);
  if (!supportedKeySize(bits)) return 1;
  return mbedtls_aes_setkey_dec(&context->state, key, static_cast<unsigned int>(bits)) == 0 ? 0 : 1;
}

// The mode must match the set-key call made last, because encryption and decryption use different
// round keys.
void VKAESCryptBlock(VKAESContext *context, int32_t mode, const uint8_t input[16],
                     uint8_t output[16]) {
  mbedtls_aes_crypt_ecb(&context->state, mbedMode(mode), input, output);
}

void VKAESCryptCBC(VKAESContext *context, int32_t mode, int64_t length, uint8_t iv[16],
                   const uint8_t *input, uint8_t *output) {
  // A length such as 20 is dropped whole: output and iv stay as they were.
  if (length <= 0 || length % 16 != 0) return;
  mbedtls_aes_crypt_cbc(&context->state, mbedMode(mode), static_cast<size_t>(length), iv, input,
                        output);
}

void VKAESClear(VKAESContext *context) { mbedtls_aes_free(&context->state); }
