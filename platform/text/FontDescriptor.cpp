#include "platform/text/FontDescriptor.h"

#include "platform/text/FontconfigPattern.h"

namespace ardix::platform {

std::vector<FontDescriptor> FontDescriptorsForFile(const std::string &path) {
  FcFontSet *faces = FcFontSetCreate();
  if (faces == nullptr) return {};
  // Every face and named instance of the file, as fc-scan lists them.
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(path.c_str()), -1, nullptr, nullptr, faces);
  return TakeDescriptorsFromFontSet(faces);
}

}  // namespace ardix::platform
