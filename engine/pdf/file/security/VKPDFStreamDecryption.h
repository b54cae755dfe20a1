#pragma once

// Streams of an encrypted document are decrypted as a whole before their
// filters run: the raw data is read into a copy, decrypted in place, and the
// stream's source then reads the copy instead of the file.

#include <cstdint>

struct VKPDFContext;
struct VKPDFStream;

// True when VKPDFDecryptStream decrypts the stream.
bool VKPDFStreamIsEncrypted(const VKPDFContext *context, const VKPDFStream *stream);
// For a stream that carries an object number (decryptionNumber) while the
// document is unlocked: reads its raw data (length bytes at the file offset,
// cut at the end of the file) into stream->decryptedCopy, decrypts it and
// answers the decrypted length (0 when memory runs out). -1 when the stream
// is read undecrypted.
int64_t VKPDFDecryptStream(VKPDFContext *context, VKPDFStream *stream, int64_t length,
                           int64_t offset);
