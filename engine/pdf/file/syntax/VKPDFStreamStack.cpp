#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

#include <algorithm>
#include <memory>

#include "engine/foundation/containers/VKBytes.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/security/VKPDFStreamDecryption.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFKeptStreams.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamSource.h"

namespace {

constexpr int64_t kStackCapacity = 16;
constexpr int64_t kStackGrowStep = 64;

// What was read before a stream was opened.
struct StackEntry {
  VKPDFStream *previousStream;  // borrowed; null for the plain file
  bool windowSaved;
  uint8_t window[kVKPDFWindowSize];
  int64_t filePosition;
  int64_t windowPosition;
  int64_t windowCount;
  // Where the stream's raw data starts and its stated length.
  int64_t dataOffset;
  int64_t length;
};

constexpr char kEndStream[] = "endstream";

// Takes bytes until "endstream" has been taken, or reading stops. The byte
// that breaks a match may itself start the word ("eendstream", or a stream
// whose data ends in "e"): it counts as the first letter of a new match, so
// the keyword is not passed over.
void SkipPastEndStream(VKPDFContext *context) {
  size_t matched = 0;
  while (kEndStream[matched] != 0 && VKPDFReadStopped(context) == 0) {
    const uint8_t byte = VKPDFNextChar(context);
    if (byte == static_cast<uint8_t>(kEndStream[matched])) {
      ++matched;
    } else {
      matched = byte == static_cast<uint8_t>(kEndStream[0]) ? 1 : 0;
    }
  }
}

void MoveTo(VKPDFContext *context, int64_t offset) {
  VKPDFFileSeek(context, offset);
  VKPDFFillWindow(context);
}

// Moves the lexer after the "endstream" of a stream read in place: right
// after its stated length when "endstream" stands there, else after the
// first "endstream" from the start of its data, so that a /Length that is
// too long or too short does not lose the objects after the stream.
void MovePastEndStream(VKPDFContext *context, int64_t dataOffset, int64_t length) {
  const int32_t savedError = context->errorCode;
  MoveTo(context, dataOffset + (length > 0 ? length : 0));
  VKPDFSkipWhiteSpace(context, 1);
  bool found = true;
  for (size_t index = 0; kEndStream[index] != 0 && found; ++index) {
    found = VKPDFReadStopped(context) == 0 &&
            VKPDFNextChar(context) == static_cast<uint8_t>(kEndStream[index]);
  }
  if (!found) {
    context->errorCode = savedError;
    MoveTo(context, dataOffset);
    SkipPastEndStream(context);
  }
  context->errorCode = savedError;
}

}  // namespace

int32_t VKPDFPushStream(VKPDFContext *context, VKPDFStream *stream, int64_t length, int64_t offset,
                        int32_t saveWindow) {
  if (context->streamStack == nullptr) {
    context->streamStack = new VKData(sizeof(StackEntry), 0, kStackCapacity, kStackGrowStep, true);
  }
  // Every field is set below; the window is copied only when it is saved,
  // and read back only then: the entry is not cleared first.
  auto *entry = static_cast<StackEntry *>(context->streamStack->appendElements(1, false));
  if (entry == nullptr) return kVKStatusMemoryFull;
  entry->previousStream = context->currentStream;
  entry->windowSaved = saveWindow != 0;
  entry->filePosition = 0;
  entry->windowPosition = 0;
  entry->windowCount = 0;
  entry->dataOffset = 0;
  entry->length = 0;
  if (entry->windowSaved) {
    VKPDFGetFilePosition(context, &entry->filePosition);
    VKCopyBytes(context->window, entry->window, kVKPDFWindowSize);
    entry->windowPosition = context->windowPosition;
    entry->windowCount = context->windowCount;
  } else {
    entry->dataOffset = offset;
    entry->length = length;
  }
  context->currentStream = stream;
  VKPDFFileSeek(context, offset);
  return 0;
}

void VKPDFPopStream(VKPDFContext *context) {
  VKData *stack = context->streamStack;
  if (stack == nullptr || stack->count() == 0) {
    VKReleaseAndNull(&context->streamStack);
    return;
  }
  const auto *entry = reinterpret_cast<const StackEntry *>(stack->bytes()) + (stack->count() - 1);
  const bool windowSaved = entry->windowSaved;
  const int64_t dataOffset = entry->dataOffset;
  const int64_t length = entry->length;
  context->currentStream = entry->previousStream;
  if (windowSaved) {
    VKPDFFileSeek(context, entry->filePosition);
    VKCopyBytes(entry->window, context->window, kVKPDFWindowSize);
    context->windowPosition = entry->windowPosition;
    context->windowCount = entry->windowCount;
  }
  // An emptied stack stays for the next stream: its block is 64 KB, and a
  // document opens thousands of streams one after another.
  stack->setCount(stack->count() - 1);
  if (!windowSaved) MovePastEndStream(context, dataOffset, length);
}

namespace {

int32_t OpenStream(VKPDFContext *context, VKPDFStream *stream, int64_t length, int64_t offset,
                   int32_t saveWindow, bool fillWindow) {
  if (stream == nullptr) return 0;
  const int32_t status = VKPDFPushStream(context, stream, length, offset, saveWindow);
  if (status != 0) return status;
  stream->context = context;
  stream->decodedLimit = std::min(stream->decodedLimit, context->limits.decodedStreamBytes);
  stream->imageSampleLimit = std::min(stream->imageSampleLimit, context->limits.imageSamples);
  std::unique_ptr<VKPDFByteSource> source;
  if ((stream->flags & kVKPDFStreamInlineImage) != 0) {
    source = std::make_unique<VKPDFInlineImageSource>(context, stream);
  } else {
    source = std::make_unique<VKPDFStreamSource>(context, stream);
  }
  // Set before the chain is built: a decoder that reads its header when it
  // is made (DCT) reads through the source at once.
  stream->offset = offset;
  // A stream neither filtered nor encrypted reads again from the file as
  // cheaply as from kept bytes: it is not kept.
  const bool keepable = (stream->reuseKept || stream->keepDecoded) &&
                        (stream->flags & (kVKPDFStreamInlineImage | kVKPDFStreamFileView |
                                          kVKPDFStreamObjectStream)) == 0 &&
                        VKPDFKeptStreamFiltersAllowed(stream) &&
                        (stream->parameters.filterKinds[0] != kVKPDFFilterNone ||
                         VKPDFStreamIsEncrypted(context, stream));
  VKPDFKeptBytes kept;
  if (keepable) {
    stream->keptKey = VKPDFKeptStreamKeyOf(stream, length, offset);
    if (stream->reuseKept && context->keptStreams != nullptr) {
      kept = context->keptStreams->find(stream->keptKey);
      if (kept != nullptr && stream->dropKeptAfterUse) context->keptStreams->drop(stream->keptKey);
    }
  }
  if (kept != nullptr) {
    // Kept bytes are decoded already: an encrypted stream is not decrypted
    // again either.
    VKPDFOpenKeptChain(stream, std::make_unique<VKPDFKeptBytesSource>(std::move(kept)),
                       context->window, kVKPDFWindowSize, &context->windowPosition, length);
  } else {
    // An encrypted stream's source reads its decrypted copy.
    const int64_t decryptedLength = VKPDFDecryptStream(context, stream, length, offset);
    const int64_t chainLength = decryptedLength >= 0 ? decryptedLength : length;
    VKPDFOpenFilterChain(stream, std::move(source), context->window, kVKPDFWindowSize,
                         &context->windowPosition, chainLength);
    const int64_t room = context->limits.keptContentBytes -
                         (context->keptStreams != nullptr ? context->keptStreams->keptBytes() : 0);
    if (keepable && stream->keepDecoded && stream->top != nullptr && room > 0) {
      stream->recorder =
          std::make_unique<VKPDFRecordingSource>(stream->top, room, &context->keptRecordingBytes);
      stream->top = stream->recorder.get();
    }
  }
  if (fillWindow) {
    VKPDFFillWindow(context);
  } else {
    // Nothing unread: the lexer fills the window at the first byte asked.
    context->windowPosition = kVKPDFWindowSize;
    context->windowCount = kVKPDFWindowSize;
  }
  return 0;
}

}  // namespace

int32_t VKPDFOpenStream(VKPDFContext *context, VKPDFStream *stream, int64_t length, int64_t offset,
                        int32_t saveWindow) {
  return OpenStream(context, stream, length, offset, saveWindow, true);
}

int32_t VKPDFOpenStreamUnfilled(VKPDFContext *context, VKPDFStream *stream, int64_t length,
                                int64_t offset) {
  return OpenStream(context, stream, length, offset, 1, false);
}

void VKPDFCloseStream(VKPDFContext *context, VKPDFStream *stream) {
  if (stream == nullptr) return;
  // A stream read to its end, within the decoded-size limit, leaves its
  // bytes for the next reading.
  if (stream->recorder != nullptr && stream->recorder->complete() &&
      (stream->flags & kVKPDFStreamLimitReached) == 0) {
    if (context->keptStreams == nullptr)
      context->keptStreams = std::make_unique<VKPDFKeptStreams>(context->limits.keptContentBytes);
    context->keptStreams->keep(stream->keptKey, stream->recorder->takeBytes());
  }
  VKPDFFreeFilterChain(stream);
  VKPDFPopStream(context);
}
