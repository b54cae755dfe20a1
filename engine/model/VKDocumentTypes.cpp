#include "engine/model/VKDocumentTypes.h"

#include "engine/model/VKDocument.h"

namespace {

constexpr VKDocumentKind kLayout = VKDocumentKind::layout;
constexpr VKDocumentKind kPicture = VKDocumentKind::picture;
constexpr VKDocumentKind kImage = VKDocumentKind::singleImage;

constexpr VKDocumentTypeRow kRows[] = {
    {kVKDocumentTypeInDesign, "indd", "Adobe InDesign", "Adobe InDesign", kLayout},
    {kVKDocumentTypeIDML, "idml", "IDML", "IDML", kLayout},
    {kVKDocumentTypeQuarkXPress, "qxp", "QuarkXPress", "QuarkXPress", kLayout},
    {kVKDocumentTypeAffinityPublisher, "afpub", "Affinity Publisher", "Affinity Publisher", kLayout},
    {kVKDocumentTypeIllustrator, "ai", "Adobe Illustrator", "Adobe Illustrator", kLayout},
    {kVKDocumentTypePDF, "pdf", "Adobe Portable Document Format (PDF)", "Adobe Acrobat", kLayout},
    {kVKDocumentTypePhotoshop, "psd", "Adobe Photoshop", "Adobe Photoshop", kPicture},
    {kVKDocumentTypePhotoshopLarge, "psb", "Adobe Photoshop", "Adobe Photoshop", kPicture},
    {kVKDocumentTypeTIFF, "tif", "TIFF", "UNHANDLED", kImage},
    {kVKDocumentTypeJPEG, "jpg", "JPEG", "UNHANDLED", kImage},
    {kVKDocumentTypeJPEG2000, "jp2", "JPEG 2000", "UNHANDLED", kImage},
    {kVKDocumentTypeJPEG2000Codestream, "jpf", "JPEG 2000", "UNHANDLED", kImage},
    {kVKDocumentTypeStereoscopicJPEG, "jps", "Stereoscopic JPEG", "UNHANDLED", kImage},
    {kVKDocumentTypeMultiPictureJPEG, "mpo", "Multiple Picture Object", "UNHANDLED", kImage},
    {kVKDocumentTypePNG, "png", "Portable Network Graphics (PNG)", "UNHANDLED", kImage},
    {kVKDocumentTypeGIF, "gif", "CompuServe GIF", "UNHANDLED", kImage},
    {kVKDocumentTypeBMP, "bmp", "Windows Bitmap", "UNHANDLED", kImage},
    {kVKDocumentTypeEPS, "eps", "Encapsulated Post Script", "UNHANDLED", kPicture},
    {kVKDocumentTypeSVG, "svg", "Scalable Vector Graphics (SVG)", "UNHANDLED", kPicture},
    {kVKDocumentTypeWMF, "wmf", "Windows Metafile", "UNHANDLED", kPicture},
    {kVKDocumentTypePublisher, "pub", "Microsoft Publisher", "Microsoft Publisher", kLayout},
};

}  // namespace

std::span<const VKDocumentTypeRow> VKDocumentTypeRows() { return kRows; }

const VKDocumentTypeRow *VKDocumentTypeRowFor(uint32_t type) {
  for (const VKDocumentTypeRow &row : kRows) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

bool VKIsSingleImageDocumentType(uint32_t type) {
  const VKDocumentTypeRow *row = VKDocumentTypeRowFor(type);
  return row != nullptr && row->kind == VKDocumentKind::singleImage;
}
