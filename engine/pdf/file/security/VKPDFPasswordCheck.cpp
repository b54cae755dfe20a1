/*
 * Tests a password against the strings of the encryption dictionary and, on a match, leaves the
 * file key in the encryption record. The revision picks the method: up to 4 the key is derived
 * first and proved by recomputing /U, revision 5 compares a salted SHA-256, and from 6 on
 * VKPDFHashR6 serves both roles in one call. An owner match up to revision 4 recovers the user
 * password and runs the user test with it; later revisions decrypt /OE or /UE.
 * VKPDFResolveKeyLength must run before the tests, because keyBytes reads the length it settles.
 */
#include "engine/pdf/file/security/VKPDFPasswordCheck.h"

#include <algorithm>
#include <cstring>

#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/security/VKAES.h"
#include "engine/pdf/file/security/VKMD5.h"
#include "engine/pdf/file/security/VKPDFEncryption.h"
#include "engine/pdf/file/security/VKPDFHashR6.h"
#include "engine/pdf/file/security/VKRC4.h"

namespace {

// The password padding string of the standard security handler.
constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The key range below revision 5. In bytes it is 5 to 16, so a key always fits a 16-byte MD5
// digest.
constexpr int32_t kMinimumKeyBits = 40;
constexpr int32_t kMaximumKeyBits = 128;
constexpr int32_t kKeyPasses = 50;
constexpr int32_t kUserPasses = 19;  // after the first RC4 pass
// Stays below the 1026 bytes of each identifier buffer, so hashing cannot run past its end.
constexpr int32_t kFileIDBytesMaximum = 1024;

// Stops at maximum even when no zero byte has been met by then.
size_t passwordLength(const char *password, size_t maximum) { return strnlen(password, maximum); }

// The password cut or padded to 32 bytes.
void padPassword(const uint8_t *password, size_t length, uint8_t padded[32]) {
  // A 3-byte password is followed by the first 29 padding bytes; one of 32 bytes or more gets
  // none.
  length = std::min<size_t>(length, 32);
  memcpy(padded, password, length);
  memcpy(padded + length, kPadding, 32 - length);
}

// Key length in bytes for revisions up to 4: 40 bits give 5, 128 bits give 16. The clamp matters
// to rc4Pass and the digest loops, whose buffers hold 16 bytes.
int32_t keyBytes(const VKPDFEncryption *encryption) {
  if (encryption->revision <= 2) return 5;
  return std::clamp(encryption->keyLengthBits / 8, kMinimumKeyBits / 8, kMaximumKeyBits / 8);
}

// Algorithm 2: the file key of a (padded) user password.
void computeFileKey(const VKPDFEncryption *encryption, const uint8_t padded[32], uint8_t key[16]) {
  uint8_t digest[16];
  VKMD5Context md5;
  VKMD5Init(&md5);
  VKMD5Update(&md5, padded, 32);
  // The hash takes /O as stored, still encrypted. The order of the inputs is fixed: password, /O,
  // /P, identifier, then the metadata marker; another order gives another key.
  VKMD5Update(&md5, encryption->ownerString, 32);
  const uint32_t permissions = encryption->permissions;
  // Lowest byte first whatever the machine's byte order: 0xFFFFFFFC is hashed as FC FF FF FF.
  const uint8_t permissionBytes[4] = {
      static_cast<uint8_t>(permissions), static_cast<uint8_t>(permissions >> 8),
      static_cast<uint8_t>(permissions >> 16), static_cast<uint8_t>(permissions >> 24)};
  VKMD5Update(&md5, permissionBytes, 4);
  // The whole first file identifier, not only its first 16 bytes: the PDF
  // standard hashes the identifier as the file stores it, and a file whose
  // identifier has another length (its writer made the key so) would not
  // open otherwise. For the usual 16-byte identifiers both are the same.
  VKMD5Update(&md5, encryption->fileIDs[0],
              std::clamp(encryption->fileIDLengths[0], 0, kFileIDBytesMaximum));
  // Only an explicit false adds the marker; -1, an absent key, counts like true.
  if (encryption->revision >= 4 && encryption->encryptMetadata == 0) {
    const uint8_t unencryptedMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    VKMD5Update(&md5, unencryptedMetadata, 4);
  }
  VKMD5Final(digest, &md5);
  const int32_t length = keyBytes(encryption);
  if (encryption->revision >= 3) {
    // Each pass hashes only the bytes the key will use, so a 40-bit key feeds 5 bytes of the
    // digest back in. VKMD5Final ends the context, hence the new VKMD5Init every time.
    for (int32_t pass = 0; pass < kKeyPasses; ++pass) {
      VKMD5Init(&md5);
      VKMD5Update(&md5, digest, length);
      VKMD5Final(digest, &md5);
    }
  }
  // Copies all 16 bytes whatever the key length; callers use only the first keyBytes of them.
  memcpy(key, digest, 16);
  mbedtls_platform_zeroize(digest, sizeof digest);
}

// RC4 with each key byte XORed with pass, in place.
void rc4Pass(const uint8_t *key, int32_t length, int32_t pass, uint8_t *data, int32_t dataLength) {
  uint8_t passKey[16];
  // Pass 0 leaves the key as it is, so the single pass of revision 2 can use this function too.
  for (int32_t index = 0; index < length; ++index) {
    passKey[index] = static_cast<uint8_t>(key[index] ^ pass);
  }
  VKRC4State rc4;
  VKRC4SetKey(&rc4, length, passKey);
  VKRC4Crypt(&rc4, dataLength, data, data);
  VKRC4Clear(&rc4);
  mbedtls_platform_zeroize(passKey, sizeof passKey);
}

// Algorithms 4 and 5: the /U value a file key gives; 32 bytes for revision
// 2, 16 significant bytes for later revisions.
void computeUserValue(const VKPDFEncryption *encryption, const uint8_t key[16], uint8_t value[32]) {
  const int32_t length = keyBytes(encryption);
  if (encryption->revision <= 2) {
    memcpy(value, kPadding, 32);
    rc4Pass(key, length, 0, value, 32);
    return;
  }
  VKMD5Context md5;
  VKMD5Init(&md5);
  VKMD5Update(&md5, kPadding, 32);
  // The whole first identifier, as for the file key.
  VKMD5Update(&md5, encryption->fileIDs[0],
              std::clamp(encryption->fileIDLengths[0], 0, kFileIDBytesMaximum));
  // Fills only the first 16 bytes of value. The other 16 stay unset, so the caller must not
  // compare them.
  VKMD5Final(value, &md5);
  // Twenty passes in all, with the key XORed with 0 up to 19.
  for (int32_t pass = 0; pass <= kUserPasses; ++pass) rc4Pass(key, length, pass, value, 16);
}

// A nonzero keyLength is what marks the key as present, so both fields are set together.
void storeKey(VKPDFEncryption *encryption, const uint8_t *key, int32_t length) {
  memcpy(encryption->fileKey, key, static_cast<size_t>(length));
  encryption->keyLength = length;
}

// Nothing in the file holds the password itself: the key derived from it must reproduce the stored
// /U.
int32_t checkUserPasswordR4(VKPDFEncryption *encryption, const uint8_t *password, size_t length) {
  uint8_t padded[32];
  uint8_t key[16];
  uint8_t value[32];
  padPassword(password, length, padded);
  computeFileKey(encryption, padded, key);
  computeUserValue(encryption, key, value);
  const size_t compared = encryption->revision <= 2 ? 32 : 16;
  const bool matches = memcmp(value, encryption->userString, compared) == 0;
  // A key that is already stored stays; a later match only confirms the password.
  if (matches && encryption->keyLength == 0) storeKey(encryption, key, keyBytes(encryption));
  mbedtls_platform_zeroize(padded, sizeof padded);
  mbedtls_platform_zeroize(key, sizeof key);
  return matches ? kVKPDFUserPassword : 0;
}

// Algorithm 7: the owner password decrypts /O into the padded user password.
int32_t checkOwnerPasswordR4(VKPDFEncryption *encryption, const uint8_t *password, size_t length) {
  uint8_t padded[32];
  uint8_t digest[16];
  padPassword(password, length, padded);
  VKMD5Context md5;
  VKMD5Init(&md5);
  VKMD5Update(&md5, padded, 32);
  VKMD5Final(digest, &md5);
  const int32_t keyLength = keyBytes(encryption);
  if (encryption->revision >= 3) {
    // The same fifty passes as for the file key, but starting from the padded owner password
    // alone.
    for (int32_t pass = 0; pass < kKeyPasses; ++pass) {
      VKMD5Init(&md5);
      VKMD5Update(&md5, digest, keyLength);
      VKMD5Final(digest, &md5);
    }
  }
  uint8_t userPassword[32];
  // Works on a copy, because computeFileKey still needs the encrypted /O from the record
  // afterwards.
  memcpy(userPassword, encryption->ownerString, 32);
  if (encryption->revision <= 2) {
    rc4Pass(digest, keyLength, 0, userPassword, 32);
  } else {
    // Applies the keys for 19 down to 0. RC4 is its own inverse, so the passes that encrypt also
    // decrypt.
    for (int32_t pass = kUserPasses; pass >= 0; --pass) {
      rc4Pass(digest, keyLength, pass, userPassword, 32);
    }
  }
  // The padding that follows the password is cut off.
  size_t userLength = 32;
  // Finds the first position from which the rest equals the start of the padding. For a 3-byte
  // password that is 3, where the last 29 bytes match; for an empty one it is 0. A wrong cut does
  // no harm, since padPassword puts the same bytes back.
  for (size_t position = 0; position < 32; ++position) {
    if (memcmp(userPassword + position, kPadding, 32 - position) == 0) {
      userLength = position;
      break;
    }
  }
  // The user test also stores the file key. Its match is reported as an owner match, because the
  // owner password led to it.
  const int32_t result =
      checkUserPasswordR4(encryption, userPassword, userLength) != 0 ? kVKPDFOwnerPassword : 0;
  mbedtls_platform_zeroize(padded, sizeof padded);
  mbedtls_platform_zeroize(digest, sizeof digest);
  mbedtls_platform_zeroize(userPassword, sizeof userPassword);
  return result;
}

// SHA-256 of the password, an 8-byte salt and, when given, the 48 bytes of /U.
void sha256Salted(const uint8_t *password, size_t length, const uint8_t *salt,
                  const uint8_t *userData, uint8_t digest[32]) {
  mbedtls_sha256_context sha256;
  mbedtls_sha256_init(&sha256);
  mbedtls_sha256_starts_ret(&sha256, 0);
  mbedtls_sha256_update_ret(&sha256, password, length);
  mbedtls_sha256_update_ret(&sha256, salt, 8);
  if (userData != nullptr) mbedtls_sha256_update_ret(&sha256, userData, 48);
  mbedtls_sha256_finish_ret(&sha256, digest);
  mbedtls_sha256_free(&sha256);
}

// Decrypts the 32-byte /UE or /OE with an AES-256 key (CBC, zero IV, no
// padding) into the file key; false when the key schedule fails.
bool decryptFileKey(VKPDFEncryption *encryption, const uint8_t aesKey[32],
                    const uint8_t *encryptedKey) {
  VKAESContext aes;
  // Without a key schedule nothing is stored, and the callers treat the password as not matching.
  if (VKAESSetDecryptKey(&aes, aesKey, 256) != 0) return false;
  uint8_t iv[16] = {};
  uint8_t key[32];
  VKAESCryptCBC(&aes, kVKAESDecrypt, 32, iv, encryptedKey, key);
  VKAESClear(&aes);
  // Replaces a key stored earlier; a caller that wants to keep one has to check keyLength first.
  storeKey(encryption, key, 32);
  mbedtls_platform_zeroize(key, sizeof key);
  return true;
}

// Revision 5: the password, its validation salt and its key salt.
int32_t checkPasswordR5(VKPDFEncryption *encryption, const uint8_t *password, size_t length,
                        bool owner) {
  // Each string holds a 32-byte hash, the validation salt at 32 and the key salt at 40. The owner
  // hash also takes in the 48 bytes of /U, which ties it to this user string.
  const uint8_t *hashed = owner ? encryption->ownerString : encryption->userString;
  const uint8_t *userData = owner ? encryption->userString : nullptr;
  uint8_t digest[32];
  sha256Salted(password, length, hashed + 32, userData, digest);
  if (memcmp(digest, hashed, 32) != 0) return 0;
  if (encryption->keyLength == 0) {
    // The second hash, with the key salt, is no longer compared: it becomes the AES key that opens
    // /OE or /UE.
    sha256Salted(password, length, hashed + 40, userData, digest);
    const bool derived = decryptFileKey(
        encryption, digest, owner ? encryption->ownerKeyString : encryption->userKeyString);
    mbedtls_platform_zeroize(digest, sizeof digest);
    if (!derived) return 0;
  }
  return owner ? kVKPDFOwnerPassword : kVKPDFUserPassword;
}

}  // namespace

// Settles keyLengthBits from the revision and the crypt method, so the whole dictionary must have
// been read. Up to revision 2 and from 5 on, the stated /Length is ignored.
int32_t VKPDFResolveKeyLength(VKPDFEncryption *encryption) {
  if (encryption->revision <= 2) {
    encryption->keyLengthBits = kMinimumKeyBits;
    return 0;
  }
  if (encryption->revision >= 5) {
    encryption->keyLengthBits = 256;
    return 0;
  }
  const int32_t bits = encryption->keyLengthBits;
  // 0 means that /Length is absent and is let through to the default below; a negative value is
  // refused like one above 128.
  if (bits != 0 && (bits < kMinimumKeyBits || bits > kMaximumKeyBits)) {
    return kVKPDFStatusEncryptionError;
  }
  // A length of 100 is in range but not whole bytes, so it is replaced like an absent one: 128
  // bits for AESV2, otherwise 40.
  if (bits == 0 || bits % 8 != 0) {
    encryption->keyLengthBits =
        encryption->cryptMethod == kVKPDFCryptMethodAESV2 ? kMaximumKeyBits : kMinimumKeyBits;
  }
  return 0;
}

// From revision 6 on the result can hold the owner bit as well, so callers test bits instead of
// comparing with one value.
int32_t VKPDFCheckUserPassword(VKPDFEncryption *encryption, const char *password) {
  if (encryption->revision >= 6) return VKPDFCheckPasswordR6(encryption, password);
  const auto *bytes = reinterpret_cast<const uint8_t *>(password);
  if (encryption->revision == 5) {
    return checkPasswordR5(encryption, bytes, passwordLength(password, kVKPDFMaxPasswordR6), false);
  }
  return checkUserPasswordR4(encryption, bytes, passwordLength(password, kVKPDFPasswordSize - 2));
}

// From revision 6 on this is the same call as in the user test, and a password that fits both
// roles gives 6, not 4.
int32_t VKPDFCheckOwnerPassword(VKPDFEncryption *encryption, const char *password) {
  if (encryption->revision >= 6) return VKPDFCheckPasswordR6(encryption, password);
  const auto *bytes = reinterpret_cast<const uint8_t *>(password);
  if (encryption->revision == 5) {
    return checkPasswordR5(encryption, bytes, passwordLength(password, kVKPDFMaxPasswordR6), true);
  }
  return checkOwnerPasswordR4(encryption, bytes, passwordLength(password, kVKPDFPasswordSize - 2));
}

// Runs both tests whatever the first one gives, so the result is 0, 2, 4 or 6.
int32_t VKPDFCheckPasswordR6(VKPDFEncryption *encryption, const char *password) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(password);
  const auto length = static_cast<int32_t>(passwordLength(password, kVKPDFMaxPasswordR6));
  const uint8_t *user = encryption->userString;
  const uint8_t *owner = encryption->ownerString;
  uint8_t hash[32];
  VKPDFHashR6(bytes, length, user + 32, nullptr, hash);
  const bool userMatches = memcmp(hash, user, 32) == 0;
  VKPDFHashR6(bytes, length, owner + 32, user, hash);
  const bool ownerMatches = memcmp(hash, owner, 32) == 0;
  int32_t flags = (userMatches ? kVKPDFUserPassword : 0) | (ownerMatches ? kVKPDFOwnerPassword : 0);
  // An empty password that fits only the owner role does not count, so the document is not opened
  // without a question.
  if (length == 0 && flags == kVKPDFOwnerPassword) flags = 0;
  if (flags != 0) {
    // The key from the owner key string when the owner test matched, else
    // from the user key string.
    if (ownerMatches) {
      VKPDFHashR6(bytes, length, owner + 40, user, hash);
    } else {
      VKPDFHashR6(bytes, length, user + 40, nullptr, hash);
    }
    // Unlike the earlier revisions, every match decrypts the key again and replaces the stored
    // one. If that fails, the match is withdrawn.
    if (!decryptFileKey(encryption, hash,
                        ownerMatches ? encryption->ownerKeyString : encryption->userKeyString)) {
      flags = 0;
    }
  }
  mbedtls_platform_zeroize(hash, sizeof hash);
  return flags;
}
