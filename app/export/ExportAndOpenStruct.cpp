/*
 * Makes the export record of a source document from its numeric type and version. The type first
 * selects a version family, and the version then selects a case within that family; a miss at
 * either step throws an ExportError, so a returned record holds a valid case.
 */
#include "app/export/ExportAndOpenStruct.h"
#include "engine/model/VKDocumentTypes.h"

#include <cmath>

namespace {

// The enumeration a document type's version is read in; none for the types
// that cannot be exported.
std::optional<VersionFamily> familyOfType(uint32_t documentType) {
  // Several types can share a family: EPS is read as Illustrator, and the five JPEG kinds as one.
  switch (documentType) {
    case kVKDocumentTypeInDesign:
      return VersionFamily::inDesign;
    case kVKDocumentTypeQuarkXPress:
      return VersionFamily::quarkXPress;
    case kVKDocumentTypeAffinityPublisher:
      return VersionFamily::afPublisher;
    case kVKDocumentTypeIllustrator:
    case kVKDocumentTypeEPS:
      return VersionFamily::illustrator;
    case kVKDocumentTypePDF:
      return VersionFamily::pdf;
    case kVKDocumentTypePhotoshop:
    case kVKDocumentTypePhotoshopLarge:
      return VersionFamily::photoshop;
    case kVKDocumentTypeTIFF:
      return VersionFamily::tiff;
    case kVKDocumentTypeJPEG:
    case kVKDocumentTypeJPEG2000:
    case kVKDocumentTypeJPEG2000Codestream:
    case kVKDocumentTypeStereoscopicJPEG:
    case kVKDocumentTypeMultiPictureJPEG:
      return VersionFamily::jpeg;
    case kVKDocumentTypePNG:
      return VersionFamily::png;
    case kVKDocumentTypeGIF:
      return VersionFamily::gif;
    case kVKDocumentTypeBMP:
      return VersionFamily::bmp;
    case kVKDocumentTypePublisher:
      return VersionFamily::msPublisher;
    default:
      return std::nullopt;
  }
}

}  // namespace

ExportAndOpenStruct makeExportRecord(const std::string &progressId, const std::string &fileUrl,
                                     uint32_t documentType, double version) {
  const std::optional<VersionFamily> family = familyOfType(documentType);
  // The type is judged before the version, so a document with both unknown reports the type.
  if (!family) throw ExportError(ExportError::Kind::unknownDocumentType, documentType);
  std::optional<VersionEnum> found;
  switch (*family) {
    case VersionFamily::pdf:
      // Every PDF is exported alike, whatever version it declares.
      found = VersionEnum::allCases(VersionFamily::pdf).front();
      break;
    case VersionFamily::tiff:
    case VersionFamily::jpeg:
    case VersionFamily::png:
    case VersionFamily::gif:
    case VersionFamily::bmp:
      // The version passed in is ignored for these image formats, and the family's first case
      // stands for the whole format. The call to front needs the family to have at least one case.
      found = VersionEnum::allCases(*family).front();
      break;
    default:
      // A NaN or infinite version skips the lookup and ends in unknownDocumentVersion.
      if (std::isfinite(version)) {
        // Rounding down comes first, so 15.1 finds the case 15. For 1.7 the lookup of 1 finds
        // nothing and the exact value is tried next.
        found = VersionEnum::fromRawValue(*family, std::floor(version));
        if (!found) found = VersionEnum::fromRawValue(*family, version);
      }
      break;
  }
  if (!found) throw ExportError(ExportError::Kind::unknownDocumentVersion, documentType);
  return ExportAndOpenStruct(progressId, fileUrl, documentType, *found);
}
