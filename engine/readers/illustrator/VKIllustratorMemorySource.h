#pragma once

// Bytes in memory as the raw source of a stream decoder: the private-data
// payloads and the data blocks of the Illustrator text are decoded by the
// PDF reader's decoders without going through a file.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/pdf/file/codecs/VKPDFByteSource.h"

class VKIllustratorMemorySource final : public VKPDFByteSource {
 public:
  // bytes are borrowed and outlive the source.
  VKIllustratorMemorySource(const uint8_t *bytes, int64_t length)
      : bytes_(bytes), length_(length) {}

  int64_t read(uint8_t *buffer, int64_t capacity) override {
    if (bytes_ == nullptr || position_ >= length_) return kVKPDFEndOfData;
    const int64_t count = std::min(capacity, length_ - position_);
    std::memcpy(buffer, bytes_ + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
  }

 private:
  const uint8_t *bytes_;
  int64_t length_;
  int64_t position_ = 0;
};
