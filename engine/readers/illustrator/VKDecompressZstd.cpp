/*
 * Decompresses zstd data in memory into a new VKData, up to a size limit. Input goes to the
 * decoder in chunks, and each chunk is worked off by an inner loop that appends the output piece
 * by piece. A decoding error or the limit ends both loops and the output gathered so far is
 * returned; the caller releases it. Null input or a failed allocation gives nullptr.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zstd.h>

#include "engine/foundation/containers/VKData.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

constexpr int64_t kOutputCapacity = 256 * 1024;
constexpr int64_t kGrowStep = 64 * 1024;

}  // namespace

VKData *VKDecompressZstd(const VKData *input, int64_t limit, bool *limited) {
  if (limited != nullptr) *limited = false;
  if (input == nullptr || input->bytes() == nullptr) return nullptr;
  const size_t inputSize = ZSTD_DStreamInSize();
  const size_t outputSize = ZSTD_DStreamOutSize();
  auto *inputBuffer = static_cast<uint8_t *>(std::malloc(inputSize));
  auto *outputBuffer = static_cast<uint8_t *>(std::malloc(outputSize));
  // The decoder is created only when both buffers exist, so the one test below covers all three
  // failures; free accepts a null pointer.
  ZSTD_DStream *stream = inputBuffer != nullptr && outputBuffer != nullptr ? ZSTD_createDStream() : nullptr;
  if (stream == nullptr) {
    std::free(inputBuffer);
    std::free(outputBuffer);
    return nullptr;
  }
  ZSTD_initDStream(stream);
  auto *result = new VKData(1, 0, kOutputCapacity, kGrowStep, false);
  const uint8_t *bytes = input->bytes();
  const int64_t length = input->length();
  bool stop = false;
  for (int64_t offset = 0; offset < length && !stop;) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(inputSize), length - offset));
    std::memcpy(inputBuffer, bytes + offset, chunk);
    offset += static_cast<int64_t>(chunk);
    ZSTD_inBuffer in = {inputBuffer, chunk, 0};
    // Until the chunk is consumed and the decoder holds no more output.
    while (!stop) {
      ZSTD_outBuffer out = {outputBuffer, outputSize, 0};
      const size_t answer = ZSTD_decompressStream(stream, &out, &in);
      if (ZSTD_isError(answer)) stop = true;
      int64_t produced = static_cast<int64_t>(out.pos);
      // Output that exactly reaches the limit is not flagged. With a limit of 100, 90 bytes held
      // and 25 produced, 10 are appended and limited is set.
      if (result->length() + produced > limit) {
        produced = limit - result->length();
        stop = true;
        if (limited != nullptr) *limited = true;
      }
      if (produced > 0) {
        void *space = result->appendElements(produced, false);
        if (space == nullptr) {
          result->release();
          result = nullptr;
          // Ends both loops, since result is null from here on and must not be used again.
          stop = true;
        } else {
          std::memcpy(space, outputBuffer, static_cast<size_t>(produced));
        }
      }
      // A full output buffer may mean that the decoder holds more, so it is called again even when
      // the chunk is used up.
      if (in.pos == in.size && out.pos < out.size) break;
    }
  }
  ZSTD_freeDStream(stream);
  std::free(inputBuffer);
  std::free(outputBuffer);
  return result;
}
