#pragma once

// Decoding of Zstandard data: a streaming decoder and whole-buffer decoding
// onto a new VKData. The only place that talks to libzstd.

#include <cstdint>

class VKData;

// One decoding step's outcome.
enum class VKZstdStep : uint8_t {
  progress,    // input was taken or output given; the frame goes on
  frameEnded,  // a frame was decoded to its end and all its output given
  damaged,     // invalid data (or no decoder)
};

class VKZstdDecoder {
 public:
  VKZstdDecoder();
  ~VKZstdDecoder();
  VKZstdDecoder(const VKZstdDecoder &) = delete;
  VKZstdDecoder &operator=(const VKZstdDecoder &) = delete;

  bool isReady() const { return stream_ != nullptr; }

  // Input and output sizes that let a step take a whole block.
  static int64_t inputChunkSize();
  static int64_t outputChunkSize();

  // Decodes from input[*inputPosition, inputSize) into
  // output[*outputPosition, outputSize), moving both positions on. After a
  // frame ends, input left over starts the next frame.
  VKZstdStep decode(const uint8_t *input, int64_t inputSize, int64_t *inputPosition,
                    uint8_t *output, int64_t outputSize, int64_t *outputPosition);

 private:
  void *stream_ = nullptr;
};

// The decoded bytes of a sequence of Zstandard frames (a new VKData, the
// caller's), at most limit bytes; *limited tells whether the limit cut it
// (may be null). A damaged or cut frame ends the output with what was
// decoded before it. Null without input or when the decoder cannot be made.
VKData *VKZstdDecompress(const uint8_t *bytes, int64_t length, int64_t limit, bool *limited);
