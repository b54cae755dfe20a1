#pragma once

// The document types of the sources the engine reads, written once: each
// type's code (VKDocumentType), the extension its files carry, its display
// name, the name of the application that makes it and its kind. The
// application's type names and the readers' descriptors read this table.

#include <cstdint>
#include <span>

#include "engine/model/VKFileTypes.h"

// DocumentType of a source: the only place its numbers are written; the
// rows below give each type's extension, names and kind.
enum VKDocumentType : uint32_t {
  kVKDocumentTypeUnknown = 0,
  kVKDocumentTypeInDesign = 2,
  kVKDocumentTypeIDML = 3,
  kVKDocumentTypeQuarkXPress = 4,
  kVKDocumentTypeAffinityPublisher = 5,
  kVKDocumentTypeIllustrator = 6,
  kVKDocumentTypePDF = 7,
  kVKDocumentTypePhotoshop = 8,
  kVKDocumentTypePhotoshopLarge = 9,
  kVKDocumentTypeTIFF = 10,
  kVKDocumentTypeJPEG = 11,
  kVKDocumentTypeJPEG2000 = 12,
  kVKDocumentTypeJPEG2000Codestream = 13,
  kVKDocumentTypeStereoscopicJPEG = 14,
  kVKDocumentTypeMultiPictureJPEG = 15,
  kVKDocumentTypePNG = 16,
  kVKDocumentTypeGIF = 17,
  kVKDocumentTypeBMP = 18,
  kVKDocumentTypeEPS = 19,
  kVKDocumentTypeSVG = 20,
  kVKDocumentTypeWMF = 21,
  kVKDocumentTypePCX = 22,
  kVKDocumentTypePublisher = 24,
};

// What a document of a type shows.
enum class VKDocumentKind : uint8_t {
  layout,       // pages of a layout application, PDF included
  picture,      // one picture of its own format (Photoshop, EPS, SVG, WMF)
  singleImage,  // one image the image reader lays out on one page
};

struct VKDocumentTypeRow {
  uint32_t type;
  const char *extension;  // without its dot
  const char *displayName;
  const char *applicationName;  // "UNHANDLED" where no application is named
  VKDocumentKind kind;
  // The link file-type rows of the type's placed files, in table order:
  // each lookup of the link table takes its code's first row.
  std::span<const VKLinkFileTypeRow> placedFiles = {};
};

// The rows in type order.
std::span<const VKDocumentTypeRow> VKDocumentTypeRows();
// The row of a type; null for a type without one.
const VKDocumentTypeRow *VKDocumentTypeRowFor(uint32_t type);
// The one-image types (TIFF to BMP).
bool VKIsSingleImageDocumentType(uint32_t type);
