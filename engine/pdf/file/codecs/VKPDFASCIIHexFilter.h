#pragma once

// The ASCIIHex decoder of the filter chain: pairs of hex digits give bytes,
// other characters are skipped, ">" ends the data.

#include <memory>

#include "engine/pdf/file/codecs/VKPDFDecoder.h"

class VKPDFASCIIHexFilter final : public VKPDFDecoder {
 public:
  explicit VKPDFASCIIHexFilter(VKPDFByteSource *source) : VKPDFDecoder(source) {}

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  // The value of the next hex digit of the data, or -1 at its end.
  int nextDigit();
};

std::unique_ptr<VKPDFDecoder> VKPDFASCIIHexFilterCreate(VKPDFByteSource *source, bool drain);

// 0 to 15 for the hex digits 0-9, A-F and a-f; -1 for any other byte.
int VKPDFASCIIHexDigit(int character);
