#include "app/values/DocumentTypeNames.h"

#include <charconv>

namespace DocumentType {

namespace {

struct Names {
  uint32_t type;
  const char *extension;
  const char *displayName;
  const char *applicationName;
};

constexpr Names kNames[] = {
    {2, "indd", "Adobe InDesign", "Adobe InDesign"},
    {3, "idml", "IDML", "IDML"},
    {4, "qxp", "QuarkXPress", "QuarkXPress"},
    {5, "afpub", "Affinity Publisher", "Affinity Publisher"},
    {6, "ai", "Adobe Illustrator", "Adobe Illustrator"},
    {7, "pdf", "Adobe Portable Document Format (PDF)", "Adobe Acrobat"},
    {8, "psd", "Adobe Photoshop", "Adobe Photoshop"},
    {9, "psb", "Adobe Photoshop", "Adobe Photoshop"},
    {10, "tif", "TIFF", "UNHANDLED"},
    {11, "jpg", "JPEG", "UNHANDLED"},
    {12, "jp2", "JPEG 2000", "UNHANDLED"},
    {13, "jpf", "JPEG 2000", "UNHANDLED"},
    {14, "jps", "Stereoscopic JPEG", "UNHANDLED"},
    {15, "mpo", "Multiple Picture Object", "UNHANDLED"},
    {16, "png", "Portable Network Graphics (PNG)", "UNHANDLED"},
    {17, "gif", "CompuServe GIF", "UNHANDLED"},
    {18, "bmp", "Windows Bitmap", "UNHANDLED"},
    {19, "eps", "Encapsulated Post Script", "UNHANDLED"},
    {20, "svg", "Scalable Vector Graphics (SVG)", "UNHANDLED"},
    {21, "wmf", "Windows Metafile", "UNHANDLED"},
    {24, "pub", "Microsoft Publisher", "Microsoft Publisher"},
};

const Names *find(uint32_t type) {
  for (const Names &names : kNames) {
    if (names.type == type) return &names;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> fileExtension(uint32_t type) {
  const Names *names = find(type);
  if (names == nullptr) return std::nullopt;
  return names->extension;
}

std::optional<std::string> displayName(uint32_t type) {
  const Names *names = find(type);
  if (names == nullptr) return std::nullopt;
  return names->displayName;
}

std::optional<std::string> applicationName(uint32_t type) {
  const Names *names = find(type);
  if (names == nullptr) return std::nullopt;
  return names->applicationName;
}

bool isImageType(uint32_t type) { return type >= 8 && type <= 21; }

std::string description(uint32_t type) { return displayName(type).value_or("ERROR"); }

std::string encoded(uint32_t type) { return std::to_string(type); }

std::optional<uint32_t> decoded(const std::string &text) {
  uint32_t type = 0;
  const char *end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, type);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return type;
}

}  // namespace DocumentType
