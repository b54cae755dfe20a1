#include "engine/pdf/file/codecs/VKPDFRunLengthFilter.h"

#include <algorithm>
#include <new>

#include "engine/foundation/containers/VKBytes.h"

namespace {

// The length byte that marks the end of the data, as the PDF standard
// defines it. Decoding stops there rather than passing over it: what may
// follow is no run data (a /Length that counts the line end before
// "endstream", filler), and decoded it would add bytes the image never had.
constexpr int kEndOfDataLength = 128;

}  // namespace

int64_t VKPDFRunLengthFilter::decode(uint8_t *buffer, int64_t capacity) {
  int64_t count = 0;
  while (count < capacity) {
    if (runCount_ > 0) {
      if (repeatByte_ >= 0) {
        int64_t length = std::min<int64_t>(runCount_, capacity - count);
        VKFillBytes(buffer + count, length, repeatByte_);
        count += length;
        runCount_ -= static_cast<int32_t>(length);
      } else {
        int byte = nextSourceByte();
        if (byte < 0) {
          markEnded();
          break;
        }
        buffer[count++] = static_cast<uint8_t>(byte);
        --runCount_;
      }
      continue;
    }
    int length = nextSourceByte();
    if (length < 0 || length == kEndOfDataLength) {
      markEnded();
      break;
    }
    if (length < kEndOfDataLength) {
      runCount_ = length + 1;
      repeatByte_ = -1;
    } else {
      repeatByte_ = nextSourceByte();
      if (repeatByte_ < 0) {
        markEnded();
        break;
      }
      runCount_ = 257 - length;
    }
  }
  return count;
}

std::unique_ptr<VKPDFDecoder> VKPDFRunLengthFilterCreate(VKPDFByteSource *source, bool drain) {
  return VKPDFFinishDecoder(
      std::unique_ptr<VKPDFDecoder>(new (std::nothrow) VKPDFRunLengthFilter(source)), drain);
}
