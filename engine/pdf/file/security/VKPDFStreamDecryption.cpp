/*
 * Replaces a stream's raw file bytes with a decrypted copy held by the stream. One predicate
 * decides whether that applies, and the decryption asks it first, so callers of either get the
 * same answer. The key comes from the document's record, the object number and generation from the
 * stream.
 */
#include "engine/pdf/file/security/VKPDFStreamDecryption.h"

#include <algorithm>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/security/VKPDFDecryptData.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

bool VKPDFStreamIsEncrypted(const VKPDFContext *context, const VKPDFStream *stream) {
  return (context->documentFlags & kVKPDFDocumentUnlocked) != 0 &&
         context->encryption.embeddedFilesOnly == 0 && stream->decryptionNumber != 0 &&
         (stream->flags & (kVKPDFStreamInlineImage | kVKPDFStreamFileView)) == 0;
}

int64_t VKPDFDecryptStream(VKPDFContext *context, VKPDFStream *stream, int64_t length,
                           int64_t offset) {
  const VKPDFEncryption &encryption = context->encryption;
  if (!VKPDFStreamIsEncrypted(context, stream)) return -1;
  // With a file of 1000 bytes, offset 900 and length 300 this gives 100; an offset past the end or
  // a negative length gives 0.
  length = std::clamp<int64_t>(length, 0, std::max<int64_t>(context->fileLength - offset, 0));
  VKRef<VKData> copy = VKRef<VKData>::adopt(new VKData(1, length, 0, 64, false));
  if (copy->bytes() == nullptr) {
    stream->decryptedCopy = VKRef<VKData>::adopt(new VKData(1, 0, 0, 64, false));
    return 0;
  }
  int64_t read = 0;
  if (VKPDFFileSeek(context, offset) == 0) {
    // A read may deliver fewer bytes than asked; count returns what arrived, and only those bytes
    // are decrypted.
    while (read < length) {
      int64_t count = length - read;
      VKPDFReadBytes(context, &count, copy->bytes() + read);
      if (count <= 0) break;
      read += count;
    }
  }
  const int64_t decrypted =
      VKPDFDecryptData(encryption.cryptMethod, encryption.fileKey, encryption.keyLength,
                       stream->decryptionNumber, stream->decryptionGeneration, copy->bytes(), read);
  copy->setCount(decrypted);
  stream->decryptedCopy = copy;
  return decrypted;
}
