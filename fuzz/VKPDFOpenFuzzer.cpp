// libFuzzer target: opens the input as a PDF file, reads every object its
// cross-reference data names and decodes every stream among them.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readPDFObjects(data, size);
}
