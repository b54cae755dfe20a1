/*
 * Decodes a stream by pulling bytes through a chain of stages. Opening attaches the raw source and
 * then stacks one decoder on another in the order of the filter kinds; top points at the last
 * stage, and reading from it pulls data through those below. Each block read fills the lexer's
 * window from the right until the data or the decoded-size limit ends. The stream owns source and
 * decoders, while top only borrows, so teardown has to clear it with them.
 */
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/containers/VKBytes.h"
#include "engine/pdf/file/codecs/VKPDFASCII85Filter.h"
#include "engine/pdf/file/codecs/VKPDFASCIIHexFilter.h"
#include "engine/pdf/file/codecs/VKPDFCCITTFaxFilter.h"
#include "engine/pdf/file/codecs/VKPDFDCTFilter.h"
#include "engine/pdf/file/codecs/VKPDFFlateFilter.h"
#include "engine/pdf/file/codecs/VKPDFLZWDecoder.h"
#include "engine/pdf/file/codecs/VKPDFRunLengthFilter.h"
#include "engine/pdf/file/document/VKPDFLimits.h"

namespace {

constexpr int32_t kStatusNoWindow = -39;

// The decoder for kind over source; null for kinds without decoder and when
// the decoder cannot be made (made tells which).
std::unique_ptr<VKPDFDecoder> MakeDecoder(VKPDFStream *stream, int32_t kind,
                                          VKPDFByteSource *source, bool *made) {
  bool drain = (stream->flags & kVKPDFStreamInlineImage) != 0;
  VKPDFDecodeParameters &parameters = stream->parameters;
  std::unique_ptr<VKPDFDecoder> decoder;
  switch (kind) {
    case kVKPDFFilterFlate:
    case kVKPDFFilterZip:
      decoder = VKPDFFlateFilterCreate(source, drain, true);
      break;
    case kVKPDFFilterFlateRaw:
    case kVKPDFFilterZipRaw:
      decoder = VKPDFFlateFilterCreate(source, drain, false);
      break;
    case kVKPDFFilterASCII85:
      decoder = VKPDFASCII85FilterCreate(source, drain);
      break;
    case kVKPDFFilterASCIIHex:
      decoder = VKPDFASCIIHexFilterCreate(source, drain);
      break;
    case kVKPDFFilterLZW:
    case kVKPDFFilterLZWDetect:
      decoder = VKPDFLZWFilterCreate(source, drain, kind == kVKPDFFilterLZWDetect,
                                     parameters.earlyChange);
      break;
    case kVKPDFFilterRunLength:
      decoder = VKPDFRunLengthFilterCreate(source, drain);
      break;
    case kVKPDFFilterDCT: {
      bool overSampleLimit = false;
      // Besides making the decoder, the call gets a pointer to adobeTransform, so the stream's own
      // parameters can be updated. Going over the sample limit is reported on the context, whether
      // or not a decoder came back.
      decoder = VKPDFDCTFilterCreate(source, drain, stream->imageSampleLimit,
                                     &parameters.adobeTransform, &overSampleLimit);
      if (overSampleLimit) VKPDFReportLimitReached(stream->context, "samples per image");
      break;
    }
    case kVKPDFFilterCCITTFax:
      decoder = VKPDFCCITTFaxFilterCreate(source, drain, parameters);
      break;
    default:
      // Data that passes unchanged.
      *made = true;
      return nullptr;
  }
  *made = decoder != nullptr;
  return decoder;
}

}  // namespace

void VKPDFStreamAddFilterNode(VKPDFStream *stream, int32_t kind) {
  if (stream == nullptr) return;
  SPDFFilterEntry entry;
  entry.type = kind;
  stream->filters.push_back(std::move(entry));
}

namespace {

// The chain of the source alone, delivering into the window.
void attachSource(VKPDFStream *stream, std::unique_ptr<VKPDFByteSource> source, uint8_t *window,
                  int64_t blockSize, int64_t *windowPosition, int64_t length) {
  stream->window = window;
  stream->blockSize = blockSize;
  stream->windowPosition = windowPosition;
  stream->remaining = length;
  stream->delivered = 0;
  stream->decoded = 0;
  // A stream opened again must lose the end bit of its last reading, or the first block read would
  // answer -1 at once.
  stream->flags &= static_cast<uint8_t>(~(kVKPDFStreamEndOfData | kVKPDFStreamLimitReached));
  // The old decoders were made over the old source, so they go before it is replaced below.
  stream->filters.clear();
  stream->recorder.reset();
  stream->source = std::move(source);
  stream->top = stream->source.get();
}

}  // namespace

int32_t VKPDFOpenKeptChain(VKPDFStream *stream, std::unique_ptr<VKPDFByteSource> source,
                           uint8_t *window, int64_t blockSize, int64_t *windowPosition,
                           int64_t length) {
  if (stream == nullptr || source == nullptr) return static_cast<int32_t>(kVKPDFDecoderError);
  attachSource(stream, std::move(source), window, blockSize, windowPosition, length);
  return 0;
}

int32_t VKPDFOpenFilterChain(VKPDFStream *stream, std::unique_ptr<VKPDFByteSource> source,
                             uint8_t *window, int64_t blockSize, int64_t *windowPosition,
                             int64_t length) {
  if (stream == nullptr || source == nullptr) return static_cast<int32_t>(kVKPDFDecoderError);
  attachSource(stream, std::move(source), window, blockSize, windowPosition, length);
  for (uint8_t kind : stream->parameters.filterKinds) {
    // The first empty slot ends the list of kinds.
    if (kind == kVKPDFFilterNone) break;
    // The image adapters read JBIG2 and JPX data undecoded.
    if (kind == kVKPDFFilterJBIG2 || kind == kVKPDFFilterJPX) continue;
    VKPDFStreamAddFilterNode(stream, kind);
    bool made = false;
    std::unique_ptr<VKPDFDecoder> decoder = MakeDecoder(stream, kind, stream->top, &made);
    if (!made) return static_cast<int32_t>(kVKPDFDecoderError);
    if (decoder != nullptr) {
      // The entry takes over the decoder, but the object itself does not move, so top stays valid
      // even when the vector of entries grows.
      stream->top = decoder.get();
      stream->filters.back().decoder = std::move(decoder);
    }
  }
  return 0;
}

int32_t VKPDFReadFilteredBlock(VKPDFStream *stream) {
  if (stream == nullptr || stream->window == nullptr || stream->windowPosition == nullptr ||
      stream->blockSize <= 0) {
    return kStatusNoWindow;
  }
  int64_t count = 0;
  if (stream->top != nullptr && (stream->flags & kVKPDFStreamEndOfData) == 0) {
    while (count < stream->blockSize) {
      // With a limit of 200 and 256 bytes to come, 200 are delivered; then allowed is 0 and the
      // probe finds byte 201, which sets the limit flag. With exactly 200 bytes the probe finds
      // nothing and the flag stays clear.
      int64_t allowed = stream->decodedLimit - stream->decoded;
      if (allowed <= 0) {
        // Data beyond the limit is dropped; one byte tells whether any is left.
        uint8_t probe;
        if (stream->top->read(&probe, 1) > 0) stream->flags |= kVKPDFStreamLimitReached;
        break;
      }
      int64_t result =
          stream->top->read(stream->window + count, std::min(stream->blockSize - count, allowed));
      // End and error both stop the block here. Bytes already gathered are still delivered, and
      // the -1 follows on the next call that gathers none.
      if (result <= 0) break;
      count += result;
      stream->decoded += result;
    }
  }
  if (count == 0) {
    stream->flags |= kVKPDFStreamEndOfData;
    return -1;
  }
  // With a block size of 512 and 10 bytes read, start is 502 and the bytes end up at 502 to 511.
  // When more than half a block was read, the old and new ranges overlap.
  int64_t start = stream->blockSize - count;
  VKMoveBytes(stream->window, stream->window + start, count);
  *stream->windowPosition = start;
  return 0;
}

void VKPDFFreeFilterChain(VKPDFStream *stream) {
  if (stream == nullptr) return;
  while (!stream->filters.empty()) stream->filters.pop_back();
  // The entries are gone by now, popped from the back so that each decoder went before the stage
  // it reads from; this releases the source and the decrypted copy.
  VKPDFResetFilterChain(stream);
}

void VKPDFResetFilterChain(VKPDFStream *stream) {
  if (stream == nullptr) return;
  stream->decryptedCopy = VKRef<VKData>();
  stream->decryptedPosition = 0;
  // A null top means that no chain is open, so a second reset is harmless.
  if (stream->top != nullptr) {
    stream->recorder.reset();
    stream->filters.clear();
    stream->source.reset();
    stream->top = nullptr;
  }
}
