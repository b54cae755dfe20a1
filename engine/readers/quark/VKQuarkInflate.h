#pragma once

// Inflation of the raw deflate streams inside compressed QuarkXPress records.

#include <cstdint>

class VKData;

struct VKQuarkInflateSource {
  int64_t compressedLength = 0;
  const uint8_t *compressed = nullptr;
  // The uncompressed size the record's trailer gives; inflation stops there.
  int64_t expectedSize = 0;
  VKData *output = nullptr;  // the inflated bytes are appended
  int64_t position = 0;      // how many compressed bytes were consumed
};

// Inflates the raw deflate stream (no zlib header or checksum). 0 when at
// least one byte came out (a damaged stream keeps what came out before the
// damage), -1 when none, -5 when the inflater cannot be made.
int32_t VKQuarkInflate(VKQuarkInflateSource *source);
