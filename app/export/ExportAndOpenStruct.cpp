#include "app/export/ExportAndOpenStruct.h"

#include <cmath>

namespace {

// The enumeration a document type's version is read in; none for the types
// that cannot be exported.
std::optional<VersionFamily> familyOfType(uint32_t documentType) {
  switch (documentType) {
    case 2:
      return VersionFamily::inDesign;
    case 4:
      return VersionFamily::quarkXPress;
    case 5:
      return VersionFamily::afPublisher;
    case 6:
    case 19:
      return VersionFamily::illustrator;
    case 7:
      return VersionFamily::pdf;
    case 8:
    case 9:
      return VersionFamily::photoshop;
    case 10:
      return VersionFamily::tiff;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return VersionFamily::jpeg;
    case 16:
      return VersionFamily::png;
    case 17:
      return VersionFamily::gif;
    case 18:
      return VersionFamily::bmp;
    case 24:
      return VersionFamily::msPublisher;
    default:
      return std::nullopt;
  }
}

}  // namespace

ExportAndOpenStruct makeExportRecord(const std::string &progressId, const std::string &fileUrl,
                                     uint32_t documentType, double version) {
  const std::optional<VersionFamily> family = familyOfType(documentType);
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
      found = VersionEnum::allCases(*family).front();
      break;
    default:
      if (std::isfinite(version)) {
        found = VersionEnum::fromRawValue(*family, std::floor(version));
        if (!found) found = VersionEnum::fromRawValue(*family, version);
      }
      break;
  }
  if (!found) throw ExportError(ExportError::Kind::unknownDocumentVersion, documentType);
  return ExportAndOpenStruct(progressId, fileUrl, documentType, *found);
}
