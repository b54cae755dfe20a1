#pragma once

// Test support for the decoders of the filter chain: a source over bytes in
// memory that hands them out in small chunks, so that decoders meet their
// input split at every kind of boundary, a reader that collects a decoder's
// whole output, and one that decodes bytes through a stream's whole chain.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/file/codecs/VKPDFByteSource.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"

namespace ardix::testing {

class ChunkedSource : public VKPDFByteSource {
 public:
  explicit ChunkedSource(std::string bytes, int64_t chunkSize = 3)
      : bytes_(std::move(bytes)), chunkSize_(chunkSize) {}

  int64_t read(uint8_t *buffer, int64_t capacity) override {
    int64_t left = static_cast<int64_t>(bytes_.size()) - position_;
    if (left <= 0) return kVKPDFEndOfData;
    int64_t count = std::min({capacity, left, chunkSize_});
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  int64_t chunkSize_;
  int64_t position_ = 0;
};

struct DecodedOutput {
  std::string bytes;
  // The negative result that ended the reading.
  int64_t result = 0;
};

// Reads the stage to its end in blocks of blockSize bytes.
inline DecodedOutput ReadAll(VKPDFByteSource *stage, int64_t blockSize = 7) {
  DecodedOutput output;
  std::vector<uint8_t> block(static_cast<size_t>(blockSize));
  while (true) {
    int64_t count = stage->read(block.data(), blockSize);
    if (count <= 0) {
      output.result = count;
      return output;
    }
    output.bytes.append(reinterpret_cast<const char *>(block.data()), static_cast<size_t>(count));
  }
}

// Decodes raw through the chain of the stream's filter kinds, block by
// block as the lexer reads, and frees the chain.
inline std::string DecodeThroughChain(VKPDFStream *stream, const std::string &raw) {
  uint8_t window[kVKPDFBlockSize + 2];
  int64_t windowPosition = kVKPDFBlockSize;
  VKPDFOpenFilterChain(stream, std::make_unique<ChunkedSource>(raw, kVKPDFBlockSize), window,
                       kVKPDFBlockSize, &windowPosition, static_cast<int64_t>(raw.size()));
  std::string decoded;
  while (VKPDFReadFilteredBlock(stream) == 0) {
    decoded.append(reinterpret_cast<const char *>(window + windowPosition),
                   static_cast<size_t>(kVKPDFBlockSize - windowPosition));
  }
  VKPDFFreeFilterChain(stream);
  return decoded;
}

}  // namespace ardix::testing
