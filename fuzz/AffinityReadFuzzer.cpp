// libFuzzer target: opens the input as an Affinity Publisher file and reads
// it into the model.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readAffinity(data, size);
}
