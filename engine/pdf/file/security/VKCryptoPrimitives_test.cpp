// The hash and cipher primitives of the security handler against the
// published vectors of RFC 1321, FIPS 180-4, FIPS 197 and NIST SP 800-38A.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/pdf/file/security/VKAES.h"
#include "engine/pdf/file/security/VKMD5.h"
#include "engine/pdf/file/security/VKRC4.h"
#include "engine/pdf/file/security/VKSHA512.h"

namespace {

// Takes two digits at a time, so "0a1b" gives the bytes 0x0a and 0x1b. The bound index + 1 < size
// leaves out an odd last digit, and std::stoi throws on a pair that does not start with a number.
std::vector<uint8_t> FromHex(const std::string &hex) {
  std::vector<uint8_t> bytes;
  for (size_t index = 0; index + 1 < hex.size(); index += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(index, 2), nullptr, 16)));
  }
  return bytes;
}

// Writes the high four bits first and in lower case, because the results are compared as text with
// the expected strings: 0xd4 must come out as "d4".
std::string ToHex(const uint8_t *bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t index = 0; index < length; ++index) {
    hex += digits[bytes[index] >> 4];
    hex += digits[bytes[index] & 15];
  }
  return hex;
}

// The pointer borrows the string's storage, so it is valid only while that string lives and is not
// changed.
const uint8_t *Bytes(const std::string &text) {
  return reinterpret_cast<const uint8_t *>(text.data());
}

TEST(VKCryptoPrimitives, MD5MatchesRFC1321) {
  struct Case {
    std::string input;
    const char *digest;
  };
  for (const Case &test : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                           Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                           Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"}}) {
    VKMD5Context context;
    VKMD5Init(&context);
    // For the empty input this passes length 0, so the digest has to come from the padding alone.
    VKMD5Update(&context, Bytes(test.input), static_cast<int32_t>(test.input.size()));
    VKMD5Update(&context, Bytes(test.input), -1);  // ignored
    uint8_t digest[16];
    // Here the digest is the first argument; the SHA final calls below take the context first.
    VKMD5Final(digest, &context);
    EXPECT_EQ(ToHex(digest, 16), test.digest) << '"' << test.input << '"';
  }
}

TEST(VKCryptoPrimitives, SHA384AndSHA512MatchFIPS180) {
  struct Case {
    std::string input;
    const char *sha384;
    const char *sha512;
  };
  const Case cases[] = {{"",
                         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe"
                         "76f65fbd51ad2f14898b95b",
                         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5"
                         "d85f2b0ff8318d2877eec2f6"
                         "3b931bd47417a81a538327af927da3e"},
                        {"abc",
                         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba"
                         "1e7cc2358baeca134c825a7",
                         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a2"
                         "74fc1a836ba3c23a3feebbd4"
                         "54d4423643ce80e2a9ac94fa54ca49f"}};
  for (const Case &test : cases) {
    VKSHA512Context context;
    // Sized for SHA-512; the SHA-384 check reads just the first 48 bytes.
    uint8_t digest[64];
    VKSHA384Init(&context);
    VKSHA384Update(&context, Bytes(test.input), test.input.size());
    VKSHA384Final(&context, digest);
    EXPECT_EQ(ToHex(digest, 48), test.sha384);
    // The context that has just finished SHA-384 is used again, so this call must replace its
    // whole state, or the second digest would be wrong.
    VKSHA512Init(&context);
    VKSHA512Update(&context, Bytes(test.input), test.input.size());
    VKSHA512Final(&context, digest);
    EXPECT_EQ(ToHex(digest, 64), test.sha512);
  }
}

// Encrypts the same 16 bytes once in a single call and once as 5 + 11 bytes. The results agree
// only if the state keeps its place in the key stream; a restart at the second call would combine
// text byte 5 with key stream byte 0 instead of byte 5.
TEST(VKCryptoPrimitives, RC4ContinuesItsKeyStreamAcrossCalls) {
  const std::string key = "Secret";
  const std::string text = "sixteen bytes!!!";
  uint8_t whole[16];
  uint8_t split[16];
  VKRC4State state;
  VKRC4SetKey(&state, static_cast<int32_t>(key.size()), Bytes(key));
  VKRC4Crypt(&state, 16, Bytes(text), whole);
  VKRC4Clear(&state);
  // Setting the key again takes the key stream back to its start, which the split run needs to be
  // comparable with the whole one.
  VKRC4SetKey(&state, static_cast<int32_t>(key.size()), Bytes(key));
  VKRC4Crypt(&state, 5, Bytes(text), split);
  VKRC4Crypt(&state, 11, Bytes(text) + 5, split + 5);
  VKRC4Clear(&state);
  EXPECT_EQ(memcmp(whole, split, 16), 0);
  // "Key" / "Plaintext", the classic published RC4 vector.
  uint8_t output[9];
  // The temporary strings made from these literals live until the end of the statement, so the
  // borrowed pointers hold during each call.
  VKRC4SetKey(&state, 3, Bytes("Key"));
  VKRC4Crypt(&state, 9, Bytes("Plaintext"), output);
  VKRC4Clear(&state);
  EXPECT_EQ(ToHex(output, 9), "bbf316e8d940af0ad3");
}

TEST(VKCryptoPrimitives, AESBlocksMatchFIPS197) {
  const auto plain = FromHex("00112233445566778899aabbccddeeff");
  struct Case {
    const char *key;
    int32_t bits;
    const char *cipher;
  };
  for (const Case &test :
       {Case{"000102030405060708090a0b0c0d0e0f", 128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        Case{"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 256,
             "8ea2b7ca516745bfeafc49904b496089"}}) {
    const auto key = FromHex(test.key);
    VKAESContext context;
    uint8_t block[16];
    // An assertion that ends the test, since the block calls below mean nothing without round
    // keys.
    ASSERT_EQ(VKAESSetEncryptKey(&context, key.data(), test.bits), 0);
    VKAESCryptBlock(&context, kVKAESEncrypt, plain.data(), block);
    VKAESClear(&context);
    EXPECT_EQ(ToHex(block, 16), test.cipher);
    ASSERT_EQ(VKAESSetDecryptKey(&context, key.data(), test.bits), 0);
    // Input and output are the same array, so this also checks that a block can be decrypted in
    // place.
    VKAESCryptBlock(&context, kVKAESDecrypt, block, block);
    VKAESClear(&context);
    EXPECT_EQ(memcmp(block, plain.data(), 16), 0);
  }
  VKAESContext context;
  // Sizes 120 and 64 are refused before the key is looked at, so the plaintext bytes can serve as
  // the key argument.
  EXPECT_EQ(VKAESSetEncryptKey(&context, plain.data(), 120), 1);
  EXPECT_EQ(VKAESSetDecryptKey(&context, plain.data(), 64), 1);
}

TEST(VKCryptoPrimitives, AESCBCMatchesSP80038A) {
  const auto plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const auto iv = FromHex("000102030405060708090a0b0c0d0e0f");
  struct Case {
    const char *key;
    int32_t bits;
    const char *cipher;
  };
  for (const Case &test :
       {Case{"2b7e151628aed2a6abf7158809cf4f3c", 128,
             "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
             "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        Case{"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 256,
             "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
             "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"}}) {
    const auto key = FromHex(test.key);
    std::vector<uint8_t> cipher(plain.size());
    uint8_t chain[16];
    VKAESContext context;
    // The CBC call overwrites the IV it is given, so each run works on a fresh copy and iv stays
    // intact for the next run and the next case.
    memcpy(chain, iv.data(), 16);
    ASSERT_EQ(VKAESSetEncryptKey(&context, key.data(), test.bits), 0);
    // The 64 bytes are four blocks, so the result also depends on each ciphertext block being
    // chained into the next.
    VKAESCryptCBC(&context, kVKAESEncrypt, 64, chain, plain.data(), cipher.data());
    VKAESClear(&context);
    EXPECT_EQ(ToHex(cipher.data(), cipher.size()), test.cipher);

    // Into a separate buffer and in place alike.
    std::vector<uint8_t> separate(plain.size());
    memcpy(chain, iv.data(), 16);
    ASSERT_EQ(VKAESSetDecryptKey(&context, key.data(), test.bits), 0);
    VKAESCryptCBC(&context, kVKAESDecrypt, 64, chain, cipher.data(), separate.data());
    // After the first decryption chain holds the last ciphertext block. Without this copy the
    // first 16 bytes of the second result would be wrong, while the later blocks, which depend on
    // the ciphertext before them, would still match.
    memcpy(chain, iv.data(), 16);
    // Runs last because it replaces the ciphertext that the separate decryption reads. The round
    // keys are not changed by decrypting, so one set-key call serves both runs.
    VKAESCryptCBC(&context, kVKAESDecrypt, 64, chain, cipher.data(), cipher.data());
    VKAESClear(&context);
    EXPECT_EQ(separate, plain);
    EXPECT_EQ(cipher, plain);
  }
}

}  // namespace
