#include "app/values/DocumentTypeNames.h"

namespace DocumentType {

namespace {

struct Names {
  uint32_t type;
  const char *extension;
  const char *displayName;
};

constexpr Names kNames[] = {
    {2, "indd", "Adobe InDesign"},
    {3, "idml", "IDML"},
    {4, "qxp", "QuarkXPress"},
    {5, "afpub", "Affinity Publisher"},
    {6, "ai", "Adobe Illustrator"},
    {7, "pdf", "Adobe Portable Document Format (PDF)"},
    {8, "psd", "Adobe Photoshop"},
    {9, "psb", "Adobe Photoshop"},
    {10, "tif", "TIFF"},
    {11, "jpg", "JPEG"},
    {12, "jp2", "JPEG 2000"},
    {13, "jpf", "JPEG 2000"},
    {14, "jps", "Stereoscopic JPEG"},
    {15, "mpo", "Multiple Picture Object"},
    {16, "png", "Portable Network Graphics (PNG)"},
    {17, "gif", "CompuServe GIF"},
    {18, "bmp", "Windows Bitmap"},
    {19, "eps", "Encapsulated Post Script"},
    {20, "svg", "Scalable Vector Graphics (SVG)"},
    {21, "wmf", "Windows Metafile"},
    {24, "pub", "Microsoft Publisher"},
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

}  // namespace DocumentType
