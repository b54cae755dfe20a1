/*
 * Supplies the undecoded bytes that a filter chain starts from. Ordinary streams are read in
 * blocks from the file or the decrypted copy, while inline image data is taken byte by byte from
 * the lexer until an end marker shows up. The sources hold no position themselves: progress is
 * kept in the stream record, where the raw-length functions also find it.
 */
#include "engine/pdf/file/syntax/VKPDFStreamSource.h"

#include <algorithm>

#include "engine/foundation/containers/VKBytes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

namespace {

// A tab does not count, so "EI" followed by a tab is still image data.
bool IsLineEndOrSpace(uint8_t byte) { return byte == ' ' || byte == '\n' || byte == '\r'; }

bool IsDCTData(const VKPDFStream *stream) {
  // DCT is looked for in the first two slots, so it is found alone or behind one other filter.
  return stream->parameters.filterKinds[0] == kVKPDFFilterDCT ||
         stream->parameters.filterKinds[1] == kVKPDFFilterDCT;
}

}  // namespace

int64_t VKPDFStreamSource::read(uint8_t *buffer, int64_t capacity) {
  VKPDFStream *stream = stream_;
  if (stream->remaining < 1) return kVKPDFEndOfData;
  int64_t count = std::min({capacity, stream->remaining, stream->blockSize});
  if (stream->decryptedCopy.get() != nullptr) {
    VKData *copy = stream->decryptedCopy.get();
    count = std::min(count, copy->length() - stream->decryptedPosition);
    if (count > 0) VKCopyBytes(copy->bytes() + stream->decryptedPosition, buffer, count);
    if (count > 0) stream->decryptedPosition += count;
  } else {
    // With the data at offset 1000 and 4096 bytes delivered, the next block starts at 5096,
    // wherever the file was left in between.
    const int64_t position = stream->offset + stream->delivered;
    if (context_->inputPosition != position) VKPDFFileSeek(context_, position);
    VKPDFReadBytes(context_, &count, buffer);
  }
  // The file or the copy ends before the stream's length.
  if (count <= 0) {
    // Makes the end final: later calls stop at the first test.
    stream->remaining = 0;
    return kVKPDFEndOfData;
  }
  stream->remaining -= count;
  stream->delivered += count;
  return count;
}

int64_t VKPDFRawStreamLength(const VKPDFContext *context, const VKPDFStream *stream) {
  // Each block read moves its count from remaining to delivered, so the sum holds in the middle of
  // reading too. With 300 delivered and 700 remaining, the length is 1000, or 800 if the file ends
  // 800 bytes after the offset.
  const int64_t length = stream->delivered + stream->remaining;
  const int64_t available = stream->decryptedCopy.get() != nullptr
                                ? stream->decryptedCopy.get()->length()
                                : context->fileLength - stream->offset;
  return std::max<int64_t>(0, std::min(length, available));
}

std::vector<uint8_t> VKPDFReadRawStreamBytes(VKPDFContext *context, const VKPDFStream *stream) {
  const int64_t count = VKPDFRawStreamLength(context, stream);
  std::vector<uint8_t> raw(static_cast<size_t>(count));
  if (count == 0) return raw;
  if (const VKData *copy = stream->decryptedCopy.get()) {
    VKCopyBytes(copy->bytes(), raw.data(), count);
    return raw;
  }
  VKPDFFileSeek(context, stream->offset);
  int64_t taken = count;
  VKPDFReadBytes(context, &taken, raw.data());
  // The read may give fewer bytes than asked; the unfilled tail is cut off.
  raw.resize(static_cast<size_t>(std::clamp<int64_t>(taken, 0, count)));
  return raw;
}

int64_t VKPDFInlineImageSource::read(uint8_t *buffer, int64_t capacity) {
  VKPDFStream *stream = stream_;
  int64_t count = 0;
  while (count < capacity) {
    if ((stream->flags & (kVKPDFStreamEISeen | kVKPDFStreamJPEGEndSeen)) != 0 ||
        VKPDFInputExhausted(context_)) {
      break;
    }
    const uint8_t byte = VKPDFNextChar(context_);
    if (IsLineEndOrSpace(byte)) {
      // The byte in hand is not yet stored, so the two saved bytes are those just before it. The
      // white space that completes a marker is consumed but not delivered.
      if (IsDCTData(stream) && stream->previousByte == 0xFF && stream->lastByte == 0xD9) {
        stream->remaining = 0;
        stream->flags |= kVKPDFStreamJPEGEndSeen;
        break;
      }
      if (stream->previousByte == 'E' && stream->lastByte == 'I') {
        stream->remaining = 0;
        stream->flags |= kVKPDFStreamEISeen;
        break;
      }
    }
    // Kept in the stream and not in locals, so a marker split between two calls is still
    // recognised.
    stream->previousByte = stream->lastByte;
    stream->lastByte = byte;
    --stream->remaining;
    ++stream->delivered;
    buffer[count++] = byte;
  }
  return count > 0 ? count : kVKPDFEndOfData;
}
