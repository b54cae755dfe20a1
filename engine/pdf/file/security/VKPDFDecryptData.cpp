#include "engine/pdf/file/security/VKPDFDecryptData.h"

#include <algorithm>
#include <cstring>

#include <mbedtls/platform_util.h>

#include "engine/pdf/file/security/VKAES.h"
#include "engine/pdf/file/security/VKMD5.h"
#include "engine/pdf/file/security/VKPDFEncryption.h"
#include "engine/pdf/file/security/VKRC4.h"

namespace {

constexpr int32_t kBlock = 16;
constexpr uint8_t kAESSalt[4] = {0x73, 0x41, 0x6C, 0x54};  // "sAlT"
constexpr int32_t kMaximumFileKey = 32;

int64_t decryptAESCBC(const uint8_t *key, int32_t keyLength, uint8_t *data, int64_t length) {
  if (length < 2 * kBlock) return 0;
  VKAESContext aes;
  if (VKAESSetDecryptKey(&aes, key, keyLength * 8) != 0) return 0;
  uint8_t iv[kBlock];
  memcpy(iv, data, kBlock);
  // A trailing partial block cannot be decrypted: it is left out of the
  // result rather than passed on as cipher bytes among the plain ones.
  const int64_t decrypted = (length - kBlock) / kBlock * kBlock;
  // The blocks move to the start of the data one at a time, so that no
  // block is overwritten before it has been read.
  for (int64_t offset = 0; offset < decrypted; offset += kBlock) {
    uint8_t block[kBlock];
    memcpy(block, data + kBlock + offset, kBlock);
    VKAESCryptCBC(&aes, kVKAESDecrypt, kBlock, iv, block, data + offset);
  }
  VKAESClear(&aes);
  const int32_t padding = data[decrypted - 1];
  if (padding >= 1 && padding <= kBlock) return decrypted - padding;
  return decrypted;
}

}  // namespace

int64_t VKPDFDecryptData(int32_t method, const uint8_t *key, int32_t keyLength, int32_t number,
                         int32_t generation, uint8_t *data, int64_t length) {
  if (data == nullptr || length <= 0) return 0;
  keyLength = std::clamp(keyLength, 0, kMaximumFileKey);
  if (method == kVKPDFCryptMethodAESV3) return decryptAESCBC(key, keyLength, data, length);

  uint8_t digest[16];
  VKMD5Context md5;
  VKMD5Init(&md5);
  VKMD5Update(&md5, key, keyLength);
  const uint8_t objectBytes[5] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                                  static_cast<uint8_t>(number >> 16),
                                  static_cast<uint8_t>(generation),
                                  static_cast<uint8_t>(generation >> 8)};
  VKMD5Update(&md5, objectBytes, 5);
  if (method == kVKPDFCryptMethodAESV2) VKMD5Update(&md5, kAESSalt, 4);
  VKMD5Final(digest, &md5);

  int64_t result = length;
  if (method == kVKPDFCryptMethodAESV2) {
    result = decryptAESCBC(digest, std::min(keyLength + 9, 16), data, length);
  } else {
    VKRC4State rc4;
    VKRC4SetKey(&rc4, std::min(keyLength + 5, 16), digest);
    VKRC4Crypt(&rc4, length, data, data);
    VKRC4Clear(&rc4);
  }
  mbedtls_platform_zeroize(digest, sizeof digest);
  return result;
}
