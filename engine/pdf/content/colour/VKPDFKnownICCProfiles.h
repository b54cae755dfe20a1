#pragma once

// ICC profile streams as read once per document. Many colour spaces, and
// the images that name theirs inline, refer to one profile stream, which
// each reading would open and inflate again; what the stream gave a colour
// space is kept by object number and generation and given again.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFKnownICCProfile {
  // Each /N value, in the order of the keys.
  std::vector<int32_t> componentCounts;
  enum class Data : uint8_t {
    kNone,      // no data reached, or its size could not be read
    kRejected,  // a size out of range: the space loses any profile
    kRead,      // profile holds the bytes read
  };
  Data data = Data::kNone;
  VKRef<VKData> profile;
  // The references the reading followed (the stream, its /Length ...).
  VKPDFReferenceWatch references;
};

struct VKPDFKnownICCProfiles {
  // Profiles beyond this many bytes in all are read each time.
  static constexpr int64_t kByteBudget = 32 * 1024 * 1024;

  std::unordered_map<uint64_t, VKPDFKnownICCProfile> byObject;
  int64_t bytes = 0;

  static uint64_t key(int32_t number, int32_t generation) {
    return static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32 |
           static_cast<uint32_t>(generation);
  }
  void clear() {
    byObject.clear();
    bytes = 0;
  }
};
