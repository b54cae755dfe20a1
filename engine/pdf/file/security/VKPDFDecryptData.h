#pragma once

// Decrypting one string or stream of an encrypted document (ISO 32000-1
// Algorithm 1; AES-256 with the file key itself).

#include <cstdint>

// Decrypts length bytes at data in place with the object key of object
// number and generation (crypt methods 0 to 2) or the file key (method 3);
// answers the decrypted length. RC4 keeps the length. AES takes the first 16
// bytes as IV, decrypts the whole blocks after it and drops the padding the
// last byte names; data shorter than 32 bytes, or an object key that AES
// cannot use, give 0.
int64_t VKPDFDecryptData(int32_t method, const uint8_t *key, int32_t keyLength, int32_t number,
                         int32_t generation, uint8_t *data, int64_t length);
