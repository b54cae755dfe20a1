#include "engine/model/VKFileTypes.h"

#include <strings.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"

namespace {

constexpr uint32_t code(const char (&text)[5]) { return VKFileTypeCode(text); }

// The link file-type table, ended by a row whose code is 0.
constexpr VKLinkFileTypeRow kRows[] = {
    {code("TIFF"), ".tif", "TIFF"},
    {code("TIFF"), ".tiff", "TIFF"},
    {code("TIFF"), ".tif", "Image"},
    {code("EPSF"), ".eps", "EPS"},
    {code("EPSF"), ".epsf", "EPS"},
    {code("EPSF"), ".eps", "Encapsulated Post Script"},
    {code("JPEG"), ".jpeg", "JPEG"},
    {code("JPEG"), ".jpg", "JPEG"},
    {code("8BPS"), ".psd", "Photoshop"},
    {code("8BPS"), ".psb", "Photoshop"},
    {code("PDF "), ".pdf", "PDF"},
    {code("PDF "), ".pdf", "Adobe Portable Document Format (PDF)"},
    {code("PDF "), ".pdf", "Adobe PDF"},
    {code("PDF "), ".ai", "Adobe PDF"},
    {code("PNGf"), ".png", "Portable Network Graphics (PNG)"},
    {code("PNGf"), ".png", "PNG"},
    {code("png "), ".png", "PNG"},
    {code("GIFf"), ".gif", "CompuServe GIF"},
    {code("BMP\0"), ".bmp", "Windows Bitmap"},
    {code("WMF\0"), ".wmf", "Windows Meta Files"},
    {code("WMF\0"), ".wmf", "Windows Metafile"},
    {code("PICT"), ".pct", "Macintosh PICT Format"},
    {code("PCX\0"), ".pcx", "PC PaintBrush"},
    {code("..CT"), ".sct", "ScitexCT"},
    {code("PXR\0"), ".pxr", "Pixar"},
    {code("TGA\0"), ".tga", "Targa"},
    {code("SVG "), ".svg", "SVG"},
    {code("WEBP"), ".webp", "WebP"},
    {code("HEIF"), ".heic", "HEIF"},
    {code("JP2\0"), ".jp2", "JPEG 2000"},
    {code("JPF\0"), ".jpf", "JPEG 2000"},
    {code("JPS\0"), ".jps", "JPEG Stereo"},
    {code("MPO\0"), ".mpo", "Multi-Picture Format"},
    {code("IFF\0"), ".iff", "IFF Format"},
    {code("EMF\0"), ".emf", "Windows Enhanced Meta Files"},
    {code("EMF\0"), ".emf", "Windows Enhanced Metafile"},
    {code("MOV\0"), ".mov", "QuickTime movie"},
    {code("AVI\0"), ".avi", "AVI (Video for Windows)"},
    {code("MPG\0"), ".mpg", "MPEG"},
    {code("SWF\0"), ".swf", "SWF (Shockwave Flash)"},
    {code("AIFF"), ".aif", "AiffSound"},
    {code("AIFF"), ".aiff", "AiffSound"},
    {code("AU\0\0"), ".au", "SunAuSound"},
    {code("AU\0\0"), ".au", "Sun AU Sound"},
    {code("WAV\0"), ".wav", "WaveSound"},
    {code("WAV\0"), ".wav", "WAVE Sound"},
    {code("FLV\0"), ".flv", "Flash Video"},
    {code("MP3\0"), ".mp3", "MP3"},
    {code("MP4\0"), ".mp4", "MP4"},
    {code("F4V\0"), ".f4v", "F4V"},
    {code("F4V\0"), ".f4v", "Flash H264 Video"},
    {code("ATOM"), ".ato", "Atom"},
    {code("URL\0"), ".url", "URL"},
    {code("POS\0"), ".pos", "Poster"},
    {code("WMV\0"), ".wmv", "Windows Meta Files"},
    {code("MSWD"), ".doc", "Microsoft Word Import Filter"},
    {code("MSWD"), ".docX", "Microsoft Office Word 2007 Import Filter"},
    {code("XLSX"), ".xlsx", "Microsoft Office Excel 2007 Import Filter"},
    {code("XLSX"), ".xlsx", "Microsoft Office Excel 2007 Import Filter"},
    {code("RTF\0"), ".rtf", "RTF Import Filter"},
    {code("INDD"), ".indd", "InDesign Format Name"},
    {code("XML\0"), ".xml", "XML"},
    {code("icma"), ".icma", "icma"},
    {0, "", ""},
};
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]) - 1;
static_assert(kRowCount == 63);

// Characters from the end within which the extension's dot must lie.
constexpr size_t kExtensionReach = 9;

const VKLinkFileTypeRow *firstRowWithType(uint32_t type) {
  if (type == 0) return nullptr;
  for (int i = 0; i < kRowCount; ++i) {
    if (kRows[i].type == type) return &kRows[i];
  }
  return nullptr;
}

int32_t copyText(const char *text, char *buffer) {
  if (buffer == nullptr) return text != nullptr ? 1 : 0;
  if (text == nullptr) {
    buffer[0] = 0;
    return 0;
  }
  std::strncpy(buffer, text, kVKFileTypeTextSize - 1);
  buffer[kVKFileTypeTextSize - 1] = 0;
  return 1;
}

}  // namespace

uint32_t VKFileTypeFromExtension(const char *extension) {
  if (extension == nullptr || extension[0] == 0) return 0;
  for (int i = 0; i < kRowCount; ++i) {
    if (strcasecmp(extension, kRows[i].extension) == 0) return kRows[i].type;
  }
  return 0;
}

uint32_t VKFileTypeFromPath(const char *path) {
  if (path == nullptr || path[0] == 0) return 0;
  const size_t length = std::strlen(path);
  const char *name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  const char *dot = std::strrchr(name, '.');
  if (dot == nullptr || dot == name || path + length - dot > static_cast<std::ptrdiff_t>(kExtensionReach))
    return 0;
  return VKFileTypeFromExtension(dot);
}

uint32_t VKFileTypeFromPathString(const char *path) { return VKFileTypeFromPath(path); }

uint32_t VKFileTypeFromUniPath(const VKUniStr1024 *path) {
  if (path == nullptr || path->count == 0) return 0;
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(path, text);
  return VKFileTypeFromPath(text);
}

int32_t VKExtensionForFileType(uint32_t type, char *buffer) {
  const VKLinkFileTypeRow *row = firstRowWithType(type);
  return copyText(row != nullptr ? row->extension : nullptr, buffer);
}

int32_t VKFormatNameForFileType(uint32_t type, char *buffer) {
  const VKLinkFileTypeRow *row = firstRowWithType(type);
  return copyText(row != nullptr ? row->formatName : nullptr, buffer);
}

uint32_t VKFileTypeForFormatName(const VKString *name) {
  if (name == nullptr) return 0;
  const std::string_view text(name->cString(), static_cast<size_t>(name->length()));
  for (int i = 0; i < kRowCount; ++i) {
    if (text == kRows[i].formatName) return kRows[i].type;
  }
  return 0;
}

int VKLinkFileTypeRowCount() { return kRowCount; }

const VKLinkFileTypeRow &VKLinkFileTypeRowAt(int index) {
  return kRows[index >= 0 && index < kRowCount ? index : kRowCount];
}
