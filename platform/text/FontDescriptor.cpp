#include "platform/text/FontDescriptor.h"

#include "platform/text/FontconfigPattern.h"
#include "platform/text/InstalledFonts.h"

namespace ardix::platform {

std::vector<FontDescriptor> FontDescriptorsForFile(const std::string &path) {
  // An installed file's faces come from fontconfig's cache, which a scan of
  // the file made: opening the file again would only repeat that scan.
  std::vector<FontDescriptor> installed = InstalledFacesOfFile(path);
  if (!installed.empty()) return installed;
  FcFontSet *faces = FcFontSetCreate();
  if (faces == nullptr) return {};
  // Every face and named instance of the file, as fc-scan lists them.
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(path.c_str()), -1, nullptr, nullptr, faces);
  return TakeDescriptorsFromFontSet(faces);
}

}  // namespace ardix::platform
