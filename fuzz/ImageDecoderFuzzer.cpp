// libFuzzer target: feeds arbitrary bytes to the platform image decoders
// (PNG, JPEG, GIF, TIFF, BMP by signature). Seed with the image folders of
// the shared corpus.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::decodeImage(data, size);
}
