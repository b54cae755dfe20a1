/*
 * Inflates a zlib block into one buffer during construction and hands that buffer to the base
 * stream, so later reads need no decompression.
 */
#include "engine/readers/publisher/library/MSP_VKZipStream.h"

#include <algorithm>

#include "engine/readers/publisher/library/MSP_Inflate.h"
#include "engine/readers/publisher/library/MSP_VKData.h"

MSP_VKZipStream::MSP_VKZipStream(const uint8_t *compressed, int64_t compressedSize,
                                 int64_t declaredSize) {
  int64_t size = 0;
  if (compressed != nullptr && compressedSize > 0 && declaredSize > 0) {
    // Dividing first keeps the product from overflowing. 100 compressed bytes allow 103200, even
    // if a million are declared.
    const int64_t ratioLimit = compressedSize > kMaximumBytes / kMaximumRatio
                                   ? kMaximumBytes
                                   : compressedSize * kMaximumRatio;
    size = std::min({declaredSize, kMaximumBytes, ratioLimit});
  }
  auto *data = new MSP_VKData(size, 0);
  MSP_InflateJob job;
  job.input = compressed;
  job.inputSize = compressedSize;
  job.output = data->bytes();
  job.outputSize = data->bytes() != nullptr ? data->length() : 0;
  job.zlibFormat = 1;
  const int result = size > 0 ? MSP_InflateToBuffer(&job) : -1;
  // A failed run keeps nothing, not even the bytes inflated before the error.
  data->truncate(result == 0 ? job.produced : 0);
  attachData(data);
  data->release();
  if (result != 0) setStatus(-1);
}
