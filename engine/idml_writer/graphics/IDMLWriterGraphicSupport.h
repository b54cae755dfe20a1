#pragma once

// What the writers of placed graphics share: the element kinds, the file
// type codes and graphic flag bits they test, and where a picture keeps the
// values they read.

#include <cstdint>
#include <string>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPicBox.h"

// Element kinds of the schema table.
constexpr int32_t kGraphicElementImage = 174;
constexpr int32_t kGraphicElementSound = 181;
constexpr int32_t kGraphicElementMovie = 183;
constexpr int32_t kGraphicElementHtmlItem = 186;
constexpr int32_t kGraphicElementEPS = 192;
constexpr int32_t kGraphicElementWMF = 193;
constexpr int32_t kGraphicElementPICT = 194;
constexpr int32_t kGraphicElementPDF = 195;
constexpr int32_t kGraphicElementImportedPage = 199;

constexpr uint32_t kFileTypePICT = VKFileTypeCode("PICT");
constexpr uint32_t kFileTypeWMF = VKFileTypeCode("WMF\0");
constexpr uint32_t kFileTypeEMF = VKFileTypeCode("EMF\0");
constexpr uint32_t kFileTypePhotoshop = VKFileTypeCode("8BPS");
constexpr uint32_t kFileTypeInDesign = VKFileTypeCode("INDD");

// Graphic flag bits (VKPicBoxRec::flags) the writers test.
enum GraphicFlag : uint32_t {
  kGraphicFileExists = 1u << 0,
  kGraphicGenerated = 1u << 7,
  kGraphicKeepFormat = 1u << 8,
  kGraphicWithoutProfile = 1u << 11,  // also: no gradient fill attributes
  kGraphicMedia = 1u << 15,
  kGraphicPoster = 1u << 16,
  kGraphicNoColorSpace = 1u << 17,
  kGraphicHtmlItem = 1u << 18,
  kGraphicGeneratedMask =
      (1u << 7) | (1u << 16) | (1u << 18) | (1u << 19) | (1u << 20) | (1u << 23) | (1u << 26),
};

// Positions in VKPicBoxRec::values.
constexpr int kPicBoxPDFPageNumber = 3;
constexpr int kPicBoxEmbeddedMarker = 4;

// The image's bounds in its own space: the rectangle, or the content
// bounds when the rectangle is empty.
inline VKRect graphicBounds(const VKPicBoxRec &graphic) {
  return VKRectIsEmpty(&graphic.rectangle) ? graphic.contentBounds : graphic.rectangle;
}

inline bool linkPresent(const VKPicBoxRec &graphic) {
  return graphic.link && graphic.link->record.linkKind != 0;
}

// "$ID/" and the link's format name, or the fallback without one.
inline std::string linkFormatName(const VKLinkFileInfo *link, const char *fallback) {
  const VKString *format = link != nullptr ? link->record.LinkResourceFormat.get() : nullptr;
  return std::string("$ID/") +
         (format != nullptr && format->length() > 0 ? format->cString() : fallback);
}
