#include "platform/text/FontDescriptor.h"

#include "platform/text/FontconfigPattern.h"

namespace ardix::platform {

std::vector<FontDescriptor> FontDescriptorsForFile(const std::string &path) {
  std::vector<FontDescriptor> descriptors;
  FcFontSet *faces = FcFontSetCreate();
  if (faces == nullptr) return descriptors;
  // Every face and named instance of the file, as fc-scan lists them.
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(path.c_str()), -1, nullptr, nullptr, faces);
  for (int index = 0; index < faces->nfont; ++index) {
    FontDescriptor descriptor;
    if (DescriptorFromPattern(faces->fonts[index], &descriptor)) {
      descriptors.push_back(std::move(descriptor));
    }
  }
  FcFontSetDestroy(faces);
  return descriptors;
}

}  // namespace ardix::platform
