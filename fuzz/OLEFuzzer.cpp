// libFuzzer target: opens arbitrary bytes as a compound file (the container
// of Publisher documents), lists its catalog and reads every stream it
// names.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readCompoundFile(data, size);
}
