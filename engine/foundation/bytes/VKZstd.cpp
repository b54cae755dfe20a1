/*
 * Decodes and encodes zstd data held in memory. A decoder wraps one zstd stream, borrowed from a
 * per-thread spare when there is one, and advances by the caller's buffer positions. Whole-buffer
 * decoding feeds it the input chunk by chunk, collects the output in a buffer and appends that to
 * a growing VKData, up to a limit. Compression is a single call with no state kept between calls.
 */
#include "engine/foundation/bytes/VKZstd.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/foundation/containers/VKData.h"

namespace {

constexpr int64_t kZstdOutputCapacity = 256 * 1024;
constexpr int64_t kZstdGrowStep = 64 * 1024;

// A fast level: image rows compress at about three times the speed of level
// 1, to about four fifths of its ratio.
constexpr int kFastLevel = -3;

ZSTD_DStream *streamOf(void *stream) { return static_cast<ZSTD_DStream *>(stream); }

// The stream a decoder last ended with on this thread, kept for the next
// one: making a stream costs more than decoding a small frame, and a
// document's pictures are read back one decoder each. A reset stream
// decodes as a new one.
struct SpareDecoder {
  // Owned here while it is spare, and null while a decoder has it or none was given back yet.
  ZSTD_DStream *stream = nullptr;
  ~SpareDecoder() { ZSTD_freeDStream(stream); }
};
// Being per thread, the spare needs no lock.
thread_local SpareDecoder spareDecoder;

}  // namespace

VKZstdDecoder::VKZstdDecoder() {
  // Taking the spare out leaves null behind, so a second decoder alive on this thread makes its
  // own stream and never shares this one.
  ZSTD_DStream *stream = std::exchange(spareDecoder.stream, nullptr);
  // The reset drops an unfinished frame left by the previous decoder; a stream that cannot be
  // reset is replaced by a new one.
  if (stream != nullptr &&
      ZSTD_isError(ZSTD_DCtx_reset(stream, ZSTD_reset_session_and_parameters))) {
    ZSTD_freeDStream(stream);
    stream = nullptr;
  }
  if (stream == nullptr) {
    stream = ZSTD_createDStream();
    if (stream != nullptr) ZSTD_initDStream(stream);
  }
  stream_ = stream;
}

VKZstdDecoder::~VKZstdDecoder() {
  // One stream is kept per thread: of two decoders alive together, the first destroyed leaves its
  // stream and the other's is freed if that spare is still there.
  if (stream_ != nullptr && spareDecoder.stream == nullptr) {
    spareDecoder.stream = streamOf(stream_);
    return;
  }
  ZSTD_freeDStream(streamOf(stream_));
}

int64_t VKZstdDecoder::inputChunkSize() { return static_cast<int64_t>(ZSTD_DStreamInSize()); }

int64_t VKZstdDecoder::outputChunkSize() { return static_cast<int64_t>(ZSTD_DStreamOutSize()); }

// Both positions are read and updated, so the caller can pass the same buffers again to go on
// where the last call stopped.
VKZstdStep VKZstdDecoder::decode(const uint8_t *input, int64_t inputSize, int64_t *inputPosition,
                                 uint8_t *output, int64_t outputSize, int64_t *outputPosition) {
  // Checked before the casts, where a negative number would become a huge size. A negative buffer
  // size fails as well, since no position from 0 up lies within it.
  if (stream_ == nullptr || *inputPosition < 0 || *inputPosition > inputSize ||
      *outputPosition < 0 || *outputPosition > outputSize) {
    return VKZstdStep::damaged;
  }
  ZSTD_inBuffer in = {input, static_cast<size_t>(inputSize), static_cast<size_t>(*inputPosition)};
  ZSTD_outBuffer out = {output, static_cast<size_t>(outputSize),
                        static_cast<size_t>(*outputPosition)};
  const size_t answer = ZSTD_decompressStream(streamOf(stream_), &out, &in);
  *inputPosition = static_cast<int64_t>(in.pos);
  *outputPosition = static_cast<int64_t>(out.pos);
  // The positions are already written back, so output made before the damage still reaches the
  // caller.
  if (ZSTD_isError(answer)) return VKZstdStep::damaged;
  return answer == 0 ? VKZstdStep::frameEnded : VKZstdStep::progress;
}

VKData *VKDecompressZstd(const VKData *payload, int64_t limit, bool *limited) {
  if (limited != nullptr) *limited = false;
  if (payload == nullptr) return nullptr;
  return VKZstdDecompress(payload->bytes(), payload->length(), limit, limited);
}

// The caller owns the result and releases it. Damaged or cut-off data gives what was decoded
// before that point; null means null input, no decoder or buffer, or a result that could not grow.
VKData *VKZstdDecompress(const uint8_t *bytes, int64_t length, int64_t limit, bool *limited) {
  if (limited != nullptr) *limited = false;
  if (bytes == nullptr) return nullptr;
  VKZstdDecoder decoder;
  const int64_t outputSize = VKZstdDecoder::outputChunkSize();
  auto outputBuffer =
      std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(outputSize)]);
  if (!decoder.isReady() || outputBuffer == nullptr) return nullptr;
  auto *result = new VKData(1, 0, kZstdOutputCapacity, kZstdGrowStep, false);
  const int64_t inputChunk = VKZstdDecoder::inputChunkSize();
  bool stop = false;
  // The end of a frame does not stop the loop, so frames that follow one another are decoded into
  // one result.
  for (int64_t offset = 0; offset < length && !stop;) {
    const int64_t chunk = std::min(inputChunk, length - offset);
    const uint8_t *input = bytes + offset;
    offset += chunk;
    int64_t inputPosition = 0;
    // Until the chunk is consumed and the decoder holds no more output.
    while (!stop) {
      int64_t produced = 0;
      if (decoder.decode(input, chunk, &inputPosition, outputBuffer.get(), outputSize, &produced) ==
          VKZstdStep::damaged) {
        stop = true;
      }
      // A full buffer may mean that the decoder holds more output, so another call is needed even
      // with the chunk used up. This is taken before the limit shortens the count.
      const bool roomLeft = produced < outputSize;
      // With 90 bytes held, a limit of 100 and 30 new ones, 10 are kept and *limited is set.
      // Output that ends exactly at the limit does not set it.
      if (result->length() + produced > limit) {
        produced = limit - result->length();
        stop = true;
        if (limited != nullptr) *limited = true;
      }
      if (produced > 0) {
        void *space = result->appendElements(produced, false);
        if (space == nullptr) {
          result->release();
          // stop is set along with the null, so neither loop touches the result again.
          result = nullptr;
          stop = true;
        } else {
          std::memcpy(space, outputBuffer.get(), static_cast<size_t>(produced));
        }
      }
      if (inputPosition == chunk && roomLeft) break;
    }
  }
  return result;
}

int64_t VKZstdCompressBound(int64_t length) {
  return length < 0 ? 0 : static_cast<int64_t>(ZSTD_compressBound(static_cast<size_t>(length)));
}

// Answers the compressed size, or -1 on bad arguments or when zstd fails, as when the output does
// not fit. A capacity from VKZstdCompressBound() leaves room for the worst case.
int64_t VKZstdCompressFast(const uint8_t *bytes, int64_t length, uint8_t *output,
                           int64_t capacity) {
  if (bytes == nullptr || length < 0 || output == nullptr || capacity <= 0) return -1;
  const size_t size = ZSTD_compress(output, static_cast<size_t>(capacity), bytes,
                                    static_cast<size_t>(length), kFastLevel);
  return ZSTD_isError(size) ? -1 : static_cast<int64_t>(size);
}
