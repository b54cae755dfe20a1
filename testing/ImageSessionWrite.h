#pragma once

// Writes image data through an image file session as the package writer
// does, for the tests of the session and of its encoding workers.

#include <cstdint>

#include "engine/export/VKImageFileSession.h"

namespace ardix::testing {

// Writes data to path in format, reading it again from source where the
// session needs it.
inline int32_t writeThrough(VKImageFileSession &session, VKFilePath *path, VKData *data,
                            uint32_t format, const VKImageSource *source) {
  VKImageInput input(data, source);
  return session.writeImageFile(path, &input, format);
}

}  // namespace ardix::testing
