#pragma once

// ICC profile streams as read once per document. Many colour spaces, and
// the images that name theirs inline, refer to one profile stream, which
// each reading would open and inflate again; what the stream gave a colour
// space is kept by object number and generation and given again.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/pdf/content/colour/VKPDFKnownStreams.h"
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

  int64_t keptBytes() const { return profile ? profile->length() : 0; }
};

using VKPDFKnownICCProfiles = VKPDFKnownStreams<VKPDFKnownICCProfile, int64_t{32 * 1024 * 1024}>;
