// libFuzzer target: opens the input as a Publisher document, reads it and
// runs its post-processing.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readPublisher(data, size);
}
