// libFuzzer target: opens the input as an InDesign document, reads it and
// describes its container, reading every object's packets.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readInDesign(data, size);
}
