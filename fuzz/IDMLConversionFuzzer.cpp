// libFuzzer target: converts the input, taken as a PDF file, to an IDML
// package through the conversion controller.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::convertPDFToIDML(data, size);
}
