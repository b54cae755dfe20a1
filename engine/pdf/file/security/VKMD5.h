#pragma once

// MD5 (RFC 1321) for the standard security handler, on mbed TLS. The context
// lives on the caller's stack; VKMD5Final leaves it unusable until the next
// VKMD5Init.
//
// The work is mbed TLS's, the library that already gives the handler
// SHA-256 and the decryption of strings and streams: a home-grown copy of
// the same published algorithm would add only room for mistakes.
// mbed TLS processes each 64-byte block (VKMD5Transform).

#include <cstdint>

#include <mbedtls/md5.h>

struct VKMD5Context {
  mbedtls_md5_context state;
};

void VKMD5Init(VKMD5Context *context);
// Nothing happens for a length of 0 or below.
void VKMD5Update(VKMD5Context *context, const uint8_t *bytes, int32_t length);
// Writes the 16-byte digest and clears the context.
void VKMD5Final(uint8_t digest[16], VKMD5Context *context);
