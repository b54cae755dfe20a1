#include "engine/model/VKFormatNameForFileType.h"

#include <cstring>

#include "engine/foundation/strings/VKFourCharCode.h"

namespace {

struct TypeName {
  uint32_t type;
  const char *name;
};

constexpr TypeName kTypeNames[] = {
    {VKFileTypeCode("TIFF"), "TIFF"},
    {VKFileTypeCode("JPEG"), "JPEG"},
    {VKFileTypeCode("PNGf"), "Portable Network Graphics (PNG)"},
    {VKFileTypeCode("PNG "), "Portable Network Graphics (PNG)"},
    {VKFileTypeCode("GIFf"), "CompuServe GIF"},
    {VKFileTypeCode("GIF\0"), "CompuServe GIF"},
    {VKFileTypeCode("BMP\0"), "Windows Bitmap"},
    {VKFileTypeCode("BMP "), "Windows Bitmap"},
    {VKFileTypeCode("8BPS"), "Photoshop"},
    {VKFileTypeCode("PDF "), "Adobe Portable Document Format (PDF)"},
    {VKFileTypeCode("EPSF"), "EPS"},
    {VKFileTypeCode("PICT"), "PICT"},
};

}  // namespace

int32_t VKFormatNameForFileType(uint32_t type, char *buffer, size_t capacity) {
  for (const TypeName &entry : kTypeNames) {
    if (entry.type != type) continue;
    if (buffer != nullptr && capacity > 0) {
      std::strncpy(buffer, entry.name, capacity - 1);
      buffer[capacity - 1] = '\0';
    }
    return 1;
  }
  return 0;
}
