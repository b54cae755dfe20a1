// Feeds arbitrary bytes through a stream's filter chain. The first input
// byte chooses one or two filters and /EarlyChange; the rest is the raw
// stream data, handed out in chunks whose size the second byte chooses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"

namespace {

constexpr int32_t kKinds[] = {kVKPDFFilterFlate,    kVKPDFFilterFlateRaw, kVKPDFFilterASCII85,
                              kVKPDFFilterASCIIHex, kVKPDFFilterLZW,      kVKPDFFilterLZWDetect,
                              kVKPDFFilterRunLength};
constexpr int32_t kKindCount = sizeof kKinds / sizeof kKinds[0];
// Keeps every run short: decoded data beyond this is cut, as a document's
// limit would cut it.
constexpr int64_t kDecodedLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  stream.decodedLimit = kDecodedLimit;
  const uint8_t choice = data[0];
  // Bits 0-2 the first filter, bits 3-5 a second one when bit 6 is set,
  // bit 7 /EarlyChange 0.
  VKPDFStreamAddFilter(&stream, kKinds[(choice & 0x07) % kKindCount]);
  if ((choice & 0x40) != 0)
    VKPDFStreamAddFilter(&stream, kKinds[((choice >> 3) & 0x07) % kKindCount]);
  stream.parameters.earlyChange = (choice & 0x80) != 0 ? 0 : 1;
  const int64_t chunkSize = 1 + data[1] % 64;
  std::string raw(reinterpret_cast<const char *>(data + 2), size - 2);
  uint8_t window[kVKPDFBlockSize + 2];
  int64_t windowPosition = kVKPDFBlockSize;
  VKPDFOpenFilterChain(&stream, std::make_unique<ardix::testing::ChunkedSource>(raw, chunkSize),
                       window, kVKPDFBlockSize, &windowPosition, static_cast<int64_t>(raw.size()));
  while (VKPDFReadFilteredBlock(&stream) == 0) {
  }
  VKPDFFreeFilterChain(&stream);
  return 0;
}
