// libFuzzer target: reads the input as one XML part of an IDML package; its
// first byte chooses the part reader.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readIDMLPart(data, size);
}
