#pragma once

// The record of the standard security handler inside the reading context:
// what the encryption dictionary says, the file key derived from a password,
// and the passwords that opened this and earlier documents.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/foundation/strings/VKUniStr.h"

class VKData;

// Bytes of each password and string buffer; at most 1,024 bytes are used.
constexpr int32_t kVKPDFPasswordSize = 1026;
constexpr int32_t kVKPDFEncryptionStringSize = 1026;

// Crypt methods (/CFM).
constexpr int32_t kVKPDFCryptMethodNone = 0;
constexpr int32_t kVKPDFCryptMethodRC4 = 1;    // /V2
constexpr int32_t kVKPDFCryptMethodAESV2 = 2;  // AES-128
constexpr int32_t kVKPDFCryptMethodAESV3 = 3;  // AES-256

// Results of the password tests.
constexpr int32_t kVKPDFUserPassword = 2;
constexpr int32_t kVKPDFOwnerPassword = 4;

// Asks the user for a password. attempt counts the failed tries so far (0:
// the first question). Writes a zero-terminated byte string of at most
// capacity - 1 bytes and answers true for "Continue", false for "Cancel".
using VKPDFPasswordProvider = std::function<bool(int32_t attempt, char *password, size_t capacity)>;

struct VKPDFEncryption {
  VKData *encryptRefs = nullptr;                        // owned: the /Encrypt reference
  uint8_t fileIDs[2][kVKPDFEncryptionStringSize] = {};  // the first two /ID strings
  int32_t fileIDLengths[2] = {};
  int32_t dictionaryRead = 0;  // 1 once the encryption dictionary was read

  VKUniStr1024 filter = {};     // /Filter with its slash
  VKUniStr1024 subFilter = {};  // kept, not used
  int32_t cryptMethod = kVKPDFCryptMethodNone;
  VKUniStr1024 streamFilterName = {};
  int32_t streamFilterIsStandard = 0;
  VKUniStr1024 stringFilterName = {};
  int32_t stringFilterIsStandard = 0;
  int32_t cryptFilterLength = 0;                         // /Length of /StdCF, kept, not used
  uint8_t ownerString[kVKPDFEncryptionStringSize] = {};  // /O
  uint8_t userString[kVKPDFEncryptionStringSize] = {};   // /U
  VKUniStr1024 authenticationEvent = {};
  int32_t embeddedFilesOnly = 0;  // /AuthEvent /EFOpen
  VKUniStr1024 cryptFilterMethodName = {};
  int32_t version = 0;  // /V, kept, not used
  int32_t revision = 0;
  int32_t keyLengthBits = 0;     // /Length of the dictionary; 0 when absent
  int32_t encryptMetadata = -1;  // -1 absent, 0 false, 1 true
  uint32_t permissions = 0;      // /P
  VKUniStr1024 embeddedFileFilterName = {};
  uint8_t ownerKeyString[kVKPDFEncryptionStringSize] = {};  // /OE
  uint8_t userKeyString[kVKPDFEncryptionStringSize] = {};   // /UE

  // The last password that opened a document as its user password, and one
  // that opened a revision 6 document only as its owner password; carried
  // from document to document in memory only.
  char rememberedPassword[kVKPDFPasswordSize] = {};
  char rememberedOwnerPassword[kVKPDFPasswordSize] = {};

  uint8_t fileKey[kVKPDFEncryptionStringSize] = {};
  int32_t keyLength = 0;         // bytes of fileKey; 0 while no key is derived
  int32_t passwordRequired = 0;  // the empty password did not open the file

  // Asked when the empty and the remembered password do not open the file;
  // none answers "Cancel".
  VKPDFPasswordProvider passwordProvider;
};

// Overwrites the keys, password strings and remembered passwords with zeros.
void VKPDFEncryptionClearSecrets(VKPDFEncryption *encryption);
