/*
 * Maps a path's extension to a type code and a type code to a readable format name, by linear
 * search through two separate tables. The codes from the first lookup serve as keys for the
 * second, but not every code has a name: those of svg, pcx, wmf, emf and indd yield 0 there.
 */
#include "engine/model/VKLinkedFileTypes.h"

#include <cstring>
#include <string>

#include "engine/foundation/VKCString.h"
#include "engine/foundation/VKString.h"

namespace {

struct ExtensionType {
  const char *extension;
  uint32_t type;
};

// The ai entry carries the code of pdf, so such files also get the PDF format name.
constexpr ExtensionType kExtensionTypes[] = {
    {"tif", 0x54494646},  {"tiff", 0x54494646}, {"jpg", 0x4A504547}, {"jpeg", 0x4A504547},
    {"png", 0x504E4766},  {"gif", 0x47494666},  {"bmp", 0x424D5000}, {"psd", 0x38425053},
    {"pdf", 0x50444620},  {"eps", 0x45505346},  {"ai", 0x50444620},  {"pct", 0x50494354},
    {"pict", 0x50494354}, {"svg", 0x53564720},  {"pcx", 0x50435800}, {"wmf", 0x574D4600},
    {"emf", 0x454D4600},  {"indd", 0x494E4444},
};

struct TypeName {
  uint32_t type;
  const char *name;
};

// PNG, GIF and bitmap names stand under two codes each; the extension table yields just the first
// of each pair.
constexpr TypeName kTypeNames[] = {
    {0x54494646, "TIFF"},
    {0x4A504547, "JPEG"},
    {0x504E4766, "Portable Network Graphics (PNG)"},
    {0x504E4720, "Portable Network Graphics (PNG)"},
    {0x47494666, "CompuServe GIF"},
    {0x47494600, "CompuServe GIF"},
    {0x424D5000, "Windows Bitmap"},
    {0x424D5020, "Windows Bitmap"},
    {0x38425053, "Photoshop"},
    {0x50444620, "Adobe Portable Document Format (PDF)"},
    {0x45505346, "EPS"},
    {0x50494354, "PICT"},
};

}  // namespace

uint32_t VKFileTypeFromPathString(const VKString *path) {
  if (path == nullptr || path->length() == 0) return 0;
  const std::string text = path->cString();
  const size_t dot = text.rfind('.');
  const size_t slash = text.rfind('/');
  // A dot before the last slash belongs to a folder: "a.b/photo" has its dot at 1 and its slash at
  // 3, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  const std::string extension = text.substr(dot + 1);
  for (const ExtensionType &entry : kExtensionTypes) {
    if (VKStrEqual(extension.c_str(), entry.extension, true)) return entry.type;
  }
  return 0;
}

int32_t VKFormatNameForFileType(uint32_t type, char *buffer, size_t capacity) {
  for (const TypeName &entry : kTypeNames) {
    if (entry.type != type) continue;
    if (buffer != nullptr && capacity > 0) {
      // strncpy adds no terminator when the name is too long, hence the next line. A capacity of 4
      // leaves "TIF", and the result is still 1.
      std::strncpy(buffer, entry.name, capacity - 1);
      buffer[capacity - 1] = '\0';
    }
    return 1;
  }
  return 0;
}
