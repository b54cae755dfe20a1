// Decrypting strings and streams: RC4 keeps the length, AES drops the IV and
// the padding the last byte names, and short AES data becomes empty.

#include "engine/pdf/file/security/VKPDFDecryptData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/pdf/file/security/VKAES.h"
#include "engine/pdf/file/security/VKPDFEncryption.h"

namespace {

const uint8_t kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// IV followed by the AES-256-CBC encryption of the plain text padded as
// PDF writers pad it.
std::vector<uint8_t> EncryptAES256(const std::string &plain) {
  std::vector<uint8_t> data(16, 0x42);
  const size_t padding = 16 - plain.size() % 16;
  std::vector<uint8_t> padded(plain.begin(), plain.end());
  padded.insert(padded.end(), padding, static_cast<uint8_t>(padding));
  uint8_t iv[16];
  memcpy(iv, data.data(), 16);
  VKAESContext aes;
  VKAESSetEncryptKey(&aes, kKey, 256);
  std::vector<uint8_t> cipher(padded.size());
  VKAESCryptCBC(&aes, kVKAESEncrypt, static_cast<int64_t>(padded.size()), iv, padded.data(),
                cipher.data());
  VKAESClear(&aes);
  data.insert(data.end(), cipher.begin(), cipher.end());
  return data;
}

int64_t Decrypt(int32_t method, std::vector<uint8_t> *data, int32_t keyLength = 32) {
  return VKPDFDecryptData(method, kKey, keyLength, 7, 0, data->data(),
                          static_cast<int64_t>(data->size()));
}

TEST(VKPDFDecryptData, AESDropsTheIVAndThePadding) {
  for (const std::string plain :
       {"", "short", "exactly sixteen!", "a text of more than two blocks"}) {
    std::vector<uint8_t> data = EncryptAES256(plain);
    const int64_t length = Decrypt(kVKPDFCryptMethodAESV3, &data);
    ASSERT_EQ(length, static_cast<int64_t>(plain.size())) << plain;
    EXPECT_EQ(std::string(data.begin(), data.begin() + length), plain);
  }
  // Only an IV, or less than IV and one block: nothing.
  std::vector<uint8_t> ivOnly(16, 1);
  EXPECT_EQ(Decrypt(kVKPDFCryptMethodAESV3, &ivOnly), 0);
  std::vector<uint8_t> short20(20, 1);
  EXPECT_EQ(Decrypt(kVKPDFCryptMethodAESV3, &short20), 0);
  // 48 bytes give at most 32.
  std::vector<uint8_t> blocks(48, 3);
  EXPECT_LE(Decrypt(kVKPDFCryptMethodAESV3, &blocks), 32);
  // An object key AES cannot use (40-bit file key with AESV2): nothing.
  std::vector<uint8_t> aesv2 = EncryptAES256("text");
  EXPECT_EQ(Decrypt(kVKPDFCryptMethodAESV2, &aesv2, 5), 0);
}

TEST(VKPDFDecryptData, RC4KeepsTheLengthAndIsItsOwnInverse) {
  const std::string plain = "(a string of some length)";
  std::vector<uint8_t> data(plain.begin(), plain.end());
  EXPECT_EQ(Decrypt(kVKPDFCryptMethodRC4, &data, 16), static_cast<int64_t>(plain.size()));
  EXPECT_NE(std::string(data.begin(), data.end()), plain);
  EXPECT_EQ(Decrypt(kVKPDFCryptMethodRC4, &data, 16), static_cast<int64_t>(plain.size()));
  EXPECT_EQ(std::string(data.begin(), data.end()), plain);
  EXPECT_EQ(VKPDFDecryptData(kVKPDFCryptMethodRC4, kKey, 5, 1, 0, nullptr, 0), 0);
}

}  // namespace
