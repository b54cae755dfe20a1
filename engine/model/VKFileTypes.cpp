#include "engine/model/VKFileTypes.h"

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"

namespace {

struct ExtensionType {
  const char *extension;
  uint32_t type;
};

constexpr ExtensionType kExtensionTypes[] = {
    {"tif", VKFileTypeCode("TIFF")},  {"tiff", VKFileTypeCode("TIFF")},
    {"jpg", VKFileTypeCode("JPEG")},  {"jpeg", VKFileTypeCode("JPEG")},
    {"jpe", VKFileTypeCode("JPEG")},  {"png", VKFileTypeCode("PNGf")},
    {"gif", VKFileTypeCode("GIFf")},  {"bmp", VKFileTypeCode("BMP\0")},
    {"psd", VKFileTypeCode("8BPS")},  {"eps", VKFileTypeCode("EPSF")},
    {"epsf", VKFileTypeCode("EPSF")}, {"ai", VKFileTypeCode("PDF ")},
    {"pdf", VKFileTypeCode("PDF ")},  {"pct", VKFileTypeCode("PICT")},
    {"pict", VKFileTypeCode("PICT")}, {"svg", VKFileTypeCode("SVG ")},
    {"heic", VKFileTypeCode("HEIF")}, {"heif", VKFileTypeCode("HEIF")},
    {"pcx", VKFileTypeCode("PCX\0")}, {"wmf", VKFileTypeCode("WMF\0")},
    {"emf", VKFileTypeCode("EMF\0")},
};

// Characters from the end within which the extension's dot must lie.
constexpr size_t kExtensionReach = 9;

}  // namespace

uint32_t VKFileTypeFromPathString(const char *path) {
  if (path == nullptr || path[0] == 0) return 0;
  const size_t length = std::strlen(path);
  const char *name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  const char *dot = std::strrchr(name, '.');
  if (dot == nullptr || dot == name || path + length - dot > static_cast<std::ptrdiff_t>(kExtensionReach))
    return 0;
  for (const ExtensionType &entry : kExtensionTypes) {
    if (strcasecmp(dot + 1, entry.extension) == 0) return entry.type;
  }
  return 0;
}

uint32_t VKFileTypeFromUniPath(const VKUniStr1024 *path) {
  if (path == nullptr || path->count == 0) return 0;
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(path, text);
  return VKFileTypeFromPathString(text);
}
