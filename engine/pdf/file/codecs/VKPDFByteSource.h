#pragma once

// A stage that delivers bytes in blocks: the raw data of a stream, or a
// decoder of its filter chain reading the stage below it.

#include <cstdint>

// Results of a read besides a byte count.
constexpr int64_t kVKPDFEndOfData = -1;
constexpr int64_t kVKPDFDecoderError = -5;

// Size of the blocks in which streams are read and the lexer window filled.
constexpr int64_t kVKPDFBlockSize = 4096;

class VKPDFByteSource {
 public:
  VKPDFByteSource() = default;
  VKPDFByteSource(const VKPDFByteSource &) = delete;
  VKPDFByteSource &operator=(const VKPDFByteSource &) = delete;
  virtual ~VKPDFByteSource() = default;

  // Copies the next bytes, at most capacity (above 0), to buffer and answers
  // their count (at least 1); kVKPDFEndOfData when the data has ended,
  // kVKPDFDecoderError after an error. Once negative, every later read
  // answers negative too.
  virtual int64_t read(uint8_t *buffer, int64_t capacity) = 0;
};
