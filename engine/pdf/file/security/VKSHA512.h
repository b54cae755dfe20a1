#pragma once

// SHA-512 and SHA-384 (FIPS 180-4) for the revision-6 password hash, on
// mbed TLS. One context type serves both.
//
// The work is mbed TLS's, the library that already gives the handler
// SHA-256 and the decryption of strings and streams: a home-grown copy of
// the same published algorithm would add only room for mistakes.
// mbed TLS processes each 128-byte block (VKSHA512Transform).

#include <cstdint>

#include <mbedtls/sha512.h>

struct VKSHA512Context {
  mbedtls_sha512_context state;
};

void VKSHA512Init(VKSHA512Context *context);
void VKSHA384Init(VKSHA512Context *context);
void VKSHA512Update(VKSHA512Context *context, const uint8_t *bytes, uint64_t length);
void VKSHA384Update(VKSHA512Context *context, const uint8_t *bytes, uint64_t length);
// Write the 64-byte or 48-byte digest and clear the context.
void VKSHA512Final(VKSHA512Context *context, uint8_t digest[64]);
void VKSHA384Final(VKSHA512Context *context, uint8_t digest[48]);
