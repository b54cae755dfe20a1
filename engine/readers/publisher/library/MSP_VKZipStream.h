#pragma once

// A memory stream over inflated zlib data. The output is sized by the
// declared size, but never above 256 MiB nor 1032 times the compressed size
// (deflate's best ratio); it keeps the bytes produced. When nothing inflates
// the status is -1 and the stream is empty.

#include <cstdint>

#include "engine/readers/publisher/library/MSP_VKInputStream.h"

class MSP_VKZipStream : public MSP_VKInputStream {
 public:
  static constexpr int64_t kMaximumBytes = int64_t{256} << 20;
  static constexpr int64_t kMaximumRatio = 1032;

  MSP_VKZipStream(const uint8_t *compressed, int64_t compressedSize, int64_t declaredSize);
};
