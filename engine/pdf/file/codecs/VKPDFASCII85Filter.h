#pragma once

// The ASCII85 decoder of the filter chain: groups of five characters "!" to
// "u" give four bytes, "z" stands for four zero bytes, "~" ends the data.

#include <memory>

#include "engine/pdf/file/codecs/VKPDFDecoder.h"

class VKPDFASCII85Filter final : public VKPDFDecoder {
 public:
  explicit VKPDFASCII85Filter(VKPDFByteSource *source) : VKPDFDecoder(source) {}

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  // Collects and decodes the next group; false when none is left or the
  // group is damaged (the end or the error is then marked).
  bool readGroup();

  uint8_t group_[4] = {};
  int32_t outputIndex_ = 0;
  int32_t outputCount_ = 0;
  bool dataEnded_ = false;
};

std::unique_ptr<VKPDFDecoder> VKPDFASCII85FilterCreate(VKPDFByteSource *source, bool drain);

// Decodes count (2 to 5) characters "!" to "u" into count - 1 bytes, as if
// padded with "u" to five. False when the value does not fit in four bytes.
bool VKPDFASCII85DecodeGroup(const uint8_t *characters, int32_t count, uint8_t *bytes);
