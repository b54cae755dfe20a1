// libFuzzer target: reads arbitrary bytes as the text of an Illustrator
// document: the header comments (thumbnail included), then the sections
// with their document data, text documents, data blocks, palettes,
// gradients and art layers (their vector art too).

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::readIllustratorText(data, size);
}
