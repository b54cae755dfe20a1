// libFuzzer target: reads the input as a Photoshop document (psd or psb)
// and describes what was read, then builds its model (type layers as
// text, so that the story path runs too).

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readPhotoshop(data, size);
}
