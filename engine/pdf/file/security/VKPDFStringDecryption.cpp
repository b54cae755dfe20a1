/*
 * Decrypts strings in place, either the lexer's current token or a data object. Both paths share
 * the same tests and take the object number and generation from context->currentObject, which must
 * therefore be the object the string belongs to.
 */
#include "engine/pdf/file/security/VKPDFStringDecryption.h"

#include <algorithm>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/security/VKPDFDecryptData.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

namespace {

bool decrypts(const VKPDFContext *context) {
  if ((context->documentFlags & kVKPDFDocumentUnlocked) == 0) return false;
  if (context->encryption.embeddedFilesOnly != 0) return false;
  // Strings inside a stream that has a decryption number were already decrypted with that stream;
  // a second pass would garble them.
  const VKPDFStream *stream = context->currentStream;
  return stream == nullptr || stream->decryptionNumber == 0;
}

// AES strings that are not whole blocks after their IV are left as they are.
bool leftUnchanged(const VKPDFContext *context, int64_t length) {
  const int32_t method = context->encryption.cryptMethod;
  const bool aes = method == kVKPDFCryptMethodAESV2 || method == kVKPDFCryptMethodAESV3;
  // 48 bytes are an IV and two blocks and get decrypted; 50 stay unchanged. Lengths up to 16 go on
  // to VKPDFDecryptData.
  return aes && length > 16 && length % 16 != 0;
}

int64_t decrypt(VKPDFContext *context, uint8_t *bytes, int64_t length) {
  const VKPDFEncryption &encryption = context->encryption;
  return VKPDFDecryptData(encryption.cryptMethod, encryption.fileKey, encryption.keyLength,
                          context->currentObject.number, context->currentObject.generation, bytes,
                          length);
}

}  // namespace

void VKPDFDecryptTokenString(VKPDFContext *context) {
  if (!decrypts(context)) return;
  VKUniStr1024 &token = context->token;
  // The cap keeps the copy within the local buffer.
  const int64_t length = std::min<int64_t>(token.count, kVKUniStrMaxLength);
  if (leftUnchanged(context, length)) return;
  uint8_t bytes[kVKUniStrMaxLength];
  for (int64_t index = 0; index < length; ++index) {
    // Each unit carries one byte of the string in its low half.
    bytes[index] = static_cast<uint8_t>(token.units[index] & 0xFF);
  }
  const int64_t decrypted = decrypt(context, bytes, length);
  for (int64_t index = 0; index < decrypted; ++index) token.units[index] = bytes[index];
  token.count = static_cast<uint32_t>(decrypted);
  token.units[decrypted] = 0;
}

void VKPDFDecryptStringData(VKPDFContext *context, VKData *data) {
  if (data == nullptr || !decrypts(context)) return;
  const int64_t length = data->length();
  if (leftUnchanged(context, length)) return;
  const int64_t decrypted = decrypt(context, data->bytes(), length);
  // The count is in elements: 32 decrypted bytes with an element size of 2 make 16.
  data->setCount(decrypted / data->elementSize());
}
