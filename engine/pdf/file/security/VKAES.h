#pragma once

// AES (FIPS 197) in CBC mode for the standard security handler, on mbed TLS.
//
// The work is mbed TLS's, the library that already gives the handler
// SHA-256 and the decryption of strings and streams: a home-grown copy of
// the same published algorithm would add only room for mistakes.
// mbed TLS builds the cipher's tables itself (VKAESGenerateTables).

#include <cstdint>

#include <mbedtls/aes.h>

struct VKAESContext {
  mbedtls_aes_context state;
};

constexpr int32_t kVKAESDecrypt = 0;
constexpr int32_t kVKAESEncrypt = 1;

// Key schedules for keys of 128, 192 or 256 bits: 0, or 1 for any other size
// (the context is then unusable).
int32_t VKAESSetEncryptKey(VKAESContext *context, const uint8_t *key, int32_t bits);
int32_t VKAESSetDecryptKey(VKAESContext *context, const uint8_t *key, int32_t bits);
// One 16-byte block; mode kVKAESEncrypt or kVKAESDecrypt.
void VKAESCryptBlock(VKAESContext *context, int32_t mode, const uint8_t input[16],
                     uint8_t output[16]);
// CBC over length bytes (a multiple of 16); the IV is updated, input and
// output may be the same buffer.
void VKAESCryptCBC(VKAESContext *context, int32_t mode, int64_t length, uint8_t iv[16],
                   const uint8_t *input, uint8_t *output);
// Clears the round keys.
void VKAESClear(VKAESContext *context);
