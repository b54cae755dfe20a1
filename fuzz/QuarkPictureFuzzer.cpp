// libFuzzer target: interprets the input as a QuarkXPress vector picture
// (opcode stream and resources) and draws its preview PDF in memory.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::interpretQuarkPicture(data, size);
}
