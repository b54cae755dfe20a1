#pragma once

// Zstandard data: a streaming decoder, whole-buffer decoding onto a new
// VKData, and fast whole-buffer encoding. The only place that talks to
// libzstd.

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
// It takes a byte range and a limit rather than a whole VKData, so that a
// hostile payload cannot expand without bound.
VKData *VKZstdDecompress(const uint8_t *bytes, int64_t length, int64_t limit, bool *limited);
// The same over a whole payload: the decoded bytes of its frames as a new
// VKData, or null. The limit (and *limited) are those above: a payload of a
// few bytes may claim gigabytes.
VKData *VKDecompressZstd(const VKData *payload, int64_t limit, bool *limited);

// Bytes an encoding of length bytes may take at most.
int64_t VKZstdCompressBound(int64_t length);
// Encodes the bytes as one frame at a fast level (speed over size, for
// scratch data read back by this process) into output (capacity bytes, at
// least VKZstdCompressBound(length) to be sure it fits); the frame's size,
// or -1 when it did not fit or could not be made.
int64_t VKZstdCompressFast(const uint8_t *bytes, int64_t length, uint8_t *output, int64_t capacity);
