#pragma once

// The header at the start of a Publisher "Contents" stream: eleven values
// in the stream's byte order (34 bytes).

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKByteCursor;

class PubHeader : public VKObject {
 public:
  static constexpr uint16_t kMagic = 0xACE7;
  static constexpr uint16_t kOtherMagic = 0xACE8;

  // Seeks the stream to 0 and reads the values; a short stream gives 0 for
  // what is missing.
  explicit PubHeader(VKByteCursor *stream);

  uint16_t magic = 0;
  uint16_t value2 = 0;
  int16_t formatNumber = 0;
  uint16_t value6 = 0;
  int64_t value8 = 0;
  int16_t versionId = 0;
  int64_t recordChunk = 0;
  int64_t value18 = 0;
  int64_t value22 = 0;
  int64_t indexOffset = 0;
  int64_t value30 = 0;

 protected:
  ~PubHeader() override = default;
};
