// libFuzzer target: feeds arbitrary bytes through a stream's filter chain.
// The first input byte chooses one or two filters and /EarlyChange; the
// rest is the raw stream data, handed out in chunks whose size the second
// byte chooses.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return ardix::fuzzing::decodeFilterChain(data, size);
}
