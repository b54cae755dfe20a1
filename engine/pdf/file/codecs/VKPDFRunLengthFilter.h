#pragma once

// The RunLength decoder of the filter chain: a length byte 0 to 127 copies
// the next length + 1 bytes, 129 to 255 repeats the next byte 257 - length
// times, and 128 ends the data. 128 is the format's end-of-data mark, so the
// bytes after it are not decoded: they are no run data (padding, or the
// start of "endstream" when /Length is too long), and decoding them would
// add stray bytes to the end of a picture's rows.

#include <memory>

#include "engine/pdf/file/codecs/VKPDFDecoder.h"

class VKPDFRunLengthFilter final : public VKPDFDecoder {
 public:
  explicit VKPDFRunLengthFilter(VKPDFByteSource *source) : VKPDFDecoder(source) {}

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  // Bytes of the current run still to deliver.
  int32_t runCount_ = 0;
  // The byte a repeat run repeats; -1 for a literal run.
  int32_t repeatByte_ = -1;
};

std::unique_ptr<VKPDFDecoder> VKPDFRunLengthFilterCreate(VKPDFByteSource *source, bool drain);
