// libFuzzer target: opens the input as a PDF document and, as a read does,
// runs the glyph pre-pass over its pages, then interprets the content of
// each page.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::interpretPDFPages(data, size);
}
