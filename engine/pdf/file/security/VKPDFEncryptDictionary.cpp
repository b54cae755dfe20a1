/*
 * Parses the encryption dictionary into the record inside the reading context, then decides
 * whether the document is unlocked. The entry function visits the referenced object and hands
 * readKey to the dictionary walk; nested crypt filters go through readLevel instead. The helpers
 * share the lexer's current token, so reading a value replaces the key that was just tested.
 * Handler, key length and passwords are checked only after the walk, because keys may come in any
 * order and the checks combine several of them.
 */
#include "engine/pdf/file/security/VKPDFEncryptDictionary.h"

#include <algorithm>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/security/VKPDFAuthenticate.h"
#include "engine/pdf/file/security/VKPDFPasswordCheck.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// The next token (a name) into text.
void readName(VKPDFContext *context, VKUniStr1024 *text) {
  VKPDFNextToken(context);
  VKUniStrCopy(text, &context->token);
}

// A literal or hex string's raw bytes (never decrypted: decryption is not
// active while the dictionary is read).
void readRawString(VKPDFContext *context, uint8_t *bytes) {
  VKPDFSkipWhiteSpace(context, 1);
  const bool literal = VKPDFPeekChar(context) == '(';
  VKPDFNextChar(context);
  if (literal) {
    VKPDFReadLiteralString(context);
  } else {
    VKPDFScanHexString(context);
  }
  // Keeps the low byte of each token unit and cuts the string at the buffer's 1026 bytes. A
  // shorter string leaves the rest of the buffer as it was.
  const uint32_t length = std::min<uint32_t>(context->token.count, kVKPDFEncryptionStringSize);
  for (uint32_t index = 0; index < length; ++index) {
    bytes[index] = static_cast<uint8_t>(context->token.units[index] & 0xFF);
  }
}

// /CFM and /AuthEvent, inside /StdCF or at the dictionary's own level.
bool readCryptFilterKey(VKPDFContext *context) {
  VKPDFEncryption &encryption = context->encryption;
  if (VKPDFTokenIs(context, "/AuthEvent")) {
    readName(context, &encryption.authenticationEvent);
    // readName has replaced the key in the token with its value, so this tests the value.
    encryption.embeddedFilesOnly = VKPDFTokenIs(context, "/EFOpen") ? 1 : 0;
  } else if (VKPDFTokenIs(context, "/CFM")) {
    readName(context, &encryption.cryptFilterMethodName);
    // A name other than these three leaves cryptMethod as it was.
    if (VKPDFTokenIs(context, "/V2")) {
      encryption.cryptMethod = kVKPDFCryptMethodRC4;
    } else if (VKPDFTokenIs(context, "/AESV2")) {
      encryption.cryptMethod = kVKPDFCryptMethodAESV2;
    } else if (VKPDFTokenIs(context, "/AESV3")) {
      encryption.cryptMethod = kVKPDFCryptMethodAESV3;
    }
  } else {
    return false;
  }
  return true;
}

// The tokens of one dictionary level up to its ">>", handing each key to
// readKey (which reads its value, or answers false to have it skipped).
template <typename ReadKey>
void readLevel(VKPDFContext *context, ReadKey &&readKey) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "<<")) {
    VKPDFSkipValue(context);
    return;
  }
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, ">>") || VKPDFTokenIs(context, "endobj")) {
      // Stopping at endobj as well keeps a dictionary without its closing ">>" from running on
      // into the next object.
      return;
    } else if (!readKey(context)) {
      VKPDFSkipValue(context);
    }
  }
}

// /CF: only the crypt filter named /StdCF is read.
void readCryptFilters(VKPDFContext *context) {
  readLevel(context, [](VKPDFContext *reading) {
    if (!VKPDFTokenIs(reading, "/StdCF")) return false;
    // Inside /StdCF, /Length goes to cryptFilterLength. Reading this level apart from readKey
    // keeps it from overwriting the dictionary's own /Length, which decides the key size.
    readLevel(reading, [](VKPDFContext *inner) {
      if (readCryptFilterKey(inner)) return true;
      if (!VKPDFTokenIs(inner, "/Length")) return false;
      inner->encryption.cryptFilterLength = VKPDFReadIntegerValue(inner);
      return true;
    });
    return true;
  });
}

// Answers true for every key, because each branch reads or skips the value itself. The branch for
// /CFM and /AuthEvent is empty since the call in its condition has already done the reading.
bool readKey(VKPDFContext *context) {
  VKPDFEncryption &encryption = context->encryption;
  if (VKPDFTokenIs(context, "/Length")) {
    encryption.keyLengthBits = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Filter")) {
    readName(context, &encryption.filter);
  } else if (VKPDFTokenIs(context, "/SubFilter")) {
    readName(context, &encryption.subFilter);
  } else if (VKPDFTokenIs(context, "/O")) {
    readRawString(context, encryption.ownerString);
  } else if (VKPDFTokenIs(context, "/U")) {
    readRawString(context, encryption.userString);
  } else if (VKPDFTokenIs(context, "/OE")) {
    readRawString(context, encryption.ownerKeyString);
  } else if (VKPDFTokenIs(context, "/UE")) {
    readRawString(context, encryption.userKeyString);
  } else if (VKPDFTokenIs(context, "/R")) {
    encryption.revision = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/P")) {
    // /P is a signed number in the file, but its 32 bits go into the key hash: -4 becomes
    // 0xFFFFFFFC.
    encryption.permissions = static_cast<uint32_t>(VKPDFReadInteger(context));
  } else if (VKPDFTokenIs(context, "/V")) {
    encryption.version = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/CF")) {
    readCryptFilters(context);
  } else if (VKPDFTokenIs(context, "/StmF")) {
    readName(context, &encryption.streamFilterName);
    encryption.streamFilterIsStandard = VKPDFTokenIs(context, "/StdCF") ? 1 : 0;
  } else if (VKPDFTokenIs(context, "/StrF")) {
    readName(context, &encryption.stringFilterName);
    encryption.stringFilterIsStandard = VKPDFTokenIs(context, "/StdCF") ? 1 : 0;
  } else if (readCryptFilterKey(context)) {
  } else if (VKPDFTokenIs(context, "/EncryptMetadata")) {
    encryption.encryptMetadata = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/EFF")) {
    readName(context, &encryption.embeddedFileFilterName);
  } else {
    // Every other key has its value skipped: /Perms, /SVID, /DUID, /INFO and
    // /Recipients among them, whose strings and arrays nothing here uses.
    VKPDFSkipValue(context);
  }
  return true;
}

// True once reading has failed or been cancelled; no password question may follow then.
bool readingStopped(const VKPDFContext *context) {
  return context->errorCode != 0 || context->cancelFlag != 0;
}

}  // namespace

void VKPDFReadEncryptDictionary(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFEncryption &encryption = context->encryption;
  // -1 marks an absent key. The file key hash changes only for an explicit 0, so absent and true
  // lead to the same key.
  encryption.encryptMetadata = -1;
  const bool found = VKPDFVisitReference(context, ref, [](VKPDFContext *visiting) {
                       VKPDFNextToken(visiting);
                       VKPDFWalkDictionary(visiting, nullptr, readKey);
                     }) != 0;
  // Without the object neither document flag is touched and no password is tried, yet the
  // dictionary still counts as read.
  if (!found) {
    encryption.dictionaryRead = 1;
    return;
  }
  context->documentFlags |= kVKPDFDocumentEncrypted;
  if (!readingStopped(context)) {
    // The key length has to be settled before any password is tried, since the key derivation uses
    // it. A nonzero answer means a /Length outside the accepted range.
    if (VKUniStrCompareCString(&encryption.filter, "/Standard") != 0 ||
        VKPDFResolveKeyLength(&encryption) != 0) {
      context->documentFlags &= ~kVKPDFDocumentUnlocked;
      context->errorCode = kVKPDFStatusEncryptionError;
      context->cancelFlag = 1;
    } else if (VKPDFAuthenticate(&encryption) != 0) {
      context->documentFlags |= kVKPDFDocumentUnlocked;
    } else {
      context->documentFlags &= ~kVKPDFDocumentUnlocked;
      // A document left locked stops the reading through the cancel flag alone. The error code
      // stays 0, which tells this case from an unsupported handler.
      context->cancelFlag = 1;
    }
  }
  encryption.dictionaryRead = 1;
}
