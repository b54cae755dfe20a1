#include "engine/pdf/file/security/VKPDFHashR6.h"

#include <algorithm>
#include <cstring>

#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>

#include "engine/pdf/file/security/VKAES.h"
#include "engine/pdf/file/security/VKSHA512.h"

namespace {

constexpr int32_t kUserDataLength = 48;
constexpr int32_t kRepeats = 64;
// 64 repeats of the longest input: 127 password bytes, a 64-byte hash and
// the user data.
constexpr int32_t kWorkSize = 15360;
static_assert(kRepeats * (kVKPDFMaxPasswordR6 + 64 + kUserDataLength) <= kWorkSize);

}  // namespace

void VKPDFHashR6(const uint8_t *password, int32_t passwordLength, const uint8_t salt[8],
                 const uint8_t *userData, uint8_t hash[32]) {
  passwordLength = std::clamp(passwordLength, 0, kVKPDFMaxPasswordR6);
  uint8_t key[64];
  int32_t keyLength = 32;
  mbedtls_sha256_context sha256;
  mbedtls_sha256_init(&sha256);
  mbedtls_sha256_starts_ret(&sha256, 0);
  mbedtls_sha256_update_ret(&sha256, password, static_cast<size_t>(passwordLength));
  mbedtls_sha256_update_ret(&sha256, salt, 8);
  if (userData != nullptr) mbedtls_sha256_update_ret(&sha256, userData, kUserDataLength);
  mbedtls_sha256_finish_ret(&sha256, key);
  mbedtls_sha256_free(&sha256);

  uint8_t work[kWorkSize];
  const int32_t userDataLength = userData != nullptr ? kUserDataLength : 0;
  // At least 64 rounds; from round 64 on, a round runs while its number is
  // below the last byte of the previous round's E + 32.
  int32_t lastByte = 0;
  for (int32_t round = 0; round < 64 || round < lastByte + 32; ++round) {
    // K1 = password, K and the user data, 64 times over.
    const int32_t sequenceLength = passwordLength + keyLength + userDataLength;
    memcpy(work, password, static_cast<size_t>(passwordLength));
    memcpy(work + passwordLength, key, static_cast<size_t>(keyLength));
    if (userData != nullptr) {
      memcpy(work + passwordLength + keyLength, userData, kUserDataLength);
    }
    for (int32_t repeat = 1; repeat < kRepeats; ++repeat) {
      memcpy(work + repeat * sequenceLength, work, static_cast<size_t>(sequenceLength));
    }
    const int32_t totalLength = kRepeats * sequenceLength;

    // E = AES-128-CBC of K1 with the first half of K as key, the second as IV.
    VKAESContext aes;
    uint8_t iv[16];
    memcpy(iv, key + 16, sizeof iv);
    VKAESSetEncryptKey(&aes, key, 128);
    VKAESCryptCBC(&aes, kVKAESEncrypt, totalLength, iv, work, work);
    VKAESClear(&aes);

    int32_t sum = 0;
    for (int32_t index = 0; index < 16; ++index) sum += work[index];
    switch (sum % 3) {
      case 0:
        mbedtls_sha256_ret(work, static_cast<size_t>(totalLength), key, 0);
        keyLength = 32;
        break;
      case 1: {
        VKSHA512Context sha384;
        VKSHA384Init(&sha384);
        VKSHA384Update(&sha384, work, static_cast<uint64_t>(totalLength));
        VKSHA384Final(&sha384, key);
        keyLength = 48;
        break;
      }
      default: {
        VKSHA512Context sha512;
        VKSHA512Init(&sha512);
        VKSHA512Update(&sha512, work, static_cast<uint64_t>(totalLength));
        VKSHA512Final(&sha512, key);
        keyLength = 64;
        break;
      }
    }
    lastByte = work[totalLength - 1];
  }
  mbedtls_platform_zeroize(work, sizeof work);
  memcpy(hash, key, 32);
  mbedtls_platform_zeroize(key, sizeof key);
}
