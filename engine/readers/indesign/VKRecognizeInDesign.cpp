#include "engine/readers/indesign/VKRecognizeInDesign.h"

#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/io/VKInputStream.h"

namespace {

constexpr int32_t kLowestCode = 512;    // 2.0
constexpr int32_t kHighestCode = 5120;  // 20.0

}  // namespace

int32_t VKRecognizeInDesign(VKInputStream *stream, int32_t wantedCode) {
  if (stream == nullptr || stream->seek(0) != 0) return -1;
  uint8_t header[37] = {};
  int64_t count = 0;
  stream->read(header, sizeof header, &count);
  if (count < 24) return -1;
  const uint32_t signature = VKLoadLE32(header);
  if (signature != 0xF5ED0606 && signature != 0x0606EDF5) return -1;
  if (std::memcmp(header + 16, "DOCUMENT", 8) != 0) return -1;
  // The stream's own byte order is left as it is: the recognisers asked
  // after this one read the same stream in its default order, and the
  // reader takes the order from this byte itself when it opens the file.
  const bool little = header[24] == 1;
  auto word = [&](int offset) { return VKLoad32(header + offset, VKByteOrderLittleIf(little)); };
  const uint32_t major = word(29);
  const uint32_t minor = word(33);
  // Majors beyond any supported version cannot form a code in range.
  if (major > 0xFFFF || minor > 0xFFFF) return -1;
  int32_t code = static_cast<int32_t>(major * 256);
  if (code == 1792) code += static_cast<int32_t>(minor * 16);
  if (wantedCode == 0) return code >= kLowestCode && code <= kHighestCode ? code : -1;
  return code == wantedCode ? code : -1;
}
