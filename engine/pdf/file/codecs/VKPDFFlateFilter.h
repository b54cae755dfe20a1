#pragma once

// The Flate decoder of the filter chain: inflate over data with a zlib
// header (/FlateDecode, /Zip) or over raw deflate data.

#include <memory>
#include <optional>

#include "engine/foundation/bytes/VKInflate.h"
#include "engine/pdf/file/codecs/VKPDFDecoder.h"

class VKPDFFlateFilter final : public VKPDFDecoder {
 public:
  // Input of the inflater, topped up from the source before each step.
  static constexpr int64_t kInputSize = 16384;

  explicit VKPDFFlateFilter(VKPDFByteSource *source);
  ~VKPDFFlateFilter() override;

  // Starts inflating; false when no inflater can be set up.
  bool open(bool zlibHeader);

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  void topUpInput();

  // Its state comes from the thread's spare ones and goes back there when
  // the filter ends, so that streams read in turn share one state.
  std::optional<VKInflater> inflater_;
  bool sourceEnded_ = false;
  // Filled before the inflater reads it.
  uint8_t input_[kInputSize];
};

// A Flate decoder over source, or null when it cannot be made. With drain set
// the whole output is decoded at once (VKPDFDrainFilter).
std::unique_ptr<VKPDFDecoder> VKPDFFlateFilterCreate(VKPDFByteSource *source, bool drain,
                                                     bool zlibHeader);
