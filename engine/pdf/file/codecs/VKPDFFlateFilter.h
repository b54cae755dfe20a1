#pragma once

// The Flate decoder of the filter chain: zlib inflate over data with a zlib
// header (/FlateDecode, /Zip) or over raw deflate data.

#include <memory>

#include <zlib.h>

#include "engine/pdf/file/codecs/VKPDFDecoder.h"

class VKPDFFlateFilter final : public VKPDFDecoder {
 public:
  // Input of zlib, topped up from the source before each inflate call.
  static constexpr int64_t kInputSize = 16384;

  explicit VKPDFFlateFilter(VKPDFByteSource *source);
  ~VKPDFFlateFilter() override;

  // Starts inflating; false when zlib cannot be set up.
  bool open(bool zlibHeader);

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  void topUpInput();

  // From the thread's spare inflate states while open; it goes back there
  // when the filter ends, so that streams read in turn share one state and
  // its window instead of allocating and clearing them per stream.
  z_stream *zlib_ = nullptr;
  bool sourceEnded_ = false;
  // Filled before zlib reads it.
  uint8_t input_[kInputSize];
};

// A Flate decoder over source, or null when it cannot be made. With drain set
// the whole output is decoded at once (VKPDFDrainFilter).
std::unique_ptr<VKPDFDecoder> VKPDFFlateFilterCreate(VKPDFByteSource *source, bool drain,
                                                     bool zlibHeader);

// zlib's allocation callbacks: zeroed memory for items x size bytes.
voidpf VKPDFFlateZAlloc(voidpf opaque, uInt items, uInt size);
void VKPDFFlateZFree(voidpf opaque, voidpf address);
