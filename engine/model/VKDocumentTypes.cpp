/*
 * Holds the table of document types and the lookups over it. A row of kRows ties a type to its
 * extension, names and kind and, for some types, to a list of placed-file rows that give a
 * four-character code, an extension and a format name. The lookups read this one table, so a type
 * without a row is unknown to them. Everything is constexpr data that lasts as long as the
 * program, so the pointers and the span handed out stay valid.
 */
#include "engine/model/VKDocumentTypes.h"

#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocument.h"

namespace {

constexpr VKDocumentKind kLayout = VKDocumentKind::layout;
constexpr VKDocumentKind kPicture = VKDocumentKind::picture;
constexpr VKDocumentKind kImage = VKDocumentKind::singleImage;

// The parameter takes a literal of exactly four characters plus its terminator; a shorter one does
// not compile. Three-letter codes are therefore padded, with a space as in "SVG " or with a zero
// as in "BMP\0", and the padding is part of the code.
constexpr uint32_t code(const char (&text)[5]) { return VKFileTypeCode(text); }

// The placed-file rows of each type. An Illustrator file placed as a link
// is a PDF one: its row is under PDF.
constexpr VKLinkFileTypeRow kInDesignFiles[] = {{code("INDD"), ".indd", "InDesign Format Name"}};
// The same code stands in all four rows, so it cannot tell a .pdf from an .ai file; the extension
// has to. Extensions in these lists carry their dot, while those in kRows do not.
constexpr VKLinkFileTypeRow kPDFFiles[] = {
    {code("PDF "), ".pdf", "PDF"},
    {code("PDF "), ".pdf", "Adobe Portable Document Format (PDF)"},
    {code("PDF "), ".pdf", "Adobe PDF"},
    {code("PDF "), ".ai", "Adobe PDF"},
};
constexpr VKLinkFileTypeRow kPhotoshopFiles[] = {{code("8BPS"), ".psd", "Photoshop"}};
// Differs from the row above in the extension only.
constexpr VKLinkFileTypeRow kPhotoshopLargeFiles[] = {{code("8BPS"), ".psb", "Photoshop"}};
constexpr VKLinkFileTypeRow kTIFFFiles[] = {
    {code("TIFF"), ".tif", "TIFF"},
    {code("TIFF"), ".tiff", "TIFF"},
    {code("TIFF"), ".tif", "Image"},
};
constexpr VKLinkFileTypeRow kJPEGFiles[] = {{code("JPEG"), ".jpeg", "JPEG"},
                                            {code("JPEG"), ".jpg", "JPEG"}};
constexpr VKLinkFileTypeRow kJPEG2000Files[] = {{code("JP2\0"), ".jp2", "JPEG 2000"}};
constexpr VKLinkFileTypeRow kJPEG2000CodestreamFiles[] = {{code("JPF\0"), ".jpf", "JPEG 2000"}};
constexpr VKLinkFileTypeRow kStereoscopicJPEGFiles[] = {{code("JPS\0"), ".jps", "JPEG Stereo"}};
constexpr VKLinkFileTypeRow kMultiPictureJPEGFiles[] = {
    {code("MPO\0"), ".mpo", "Multi-Picture Format"}};
// Two codes are in use for .png, and they differ in case and padding, so a comparison with just
// one of them misses the other.
constexpr VKLinkFileTypeRow kPNGFiles[] = {
    {code("PNGf"), ".png", "Portable Network Graphics (PNG)"},
    {code("PNGf"), ".png", "PNG"},
    {code("png "), ".png", "PNG"},
};
constexpr VKLinkFileTypeRow kGIFFiles[] = {{code("GIFf"), ".gif", "CompuServe GIF"}};
constexpr VKLinkFileTypeRow kBMPFiles[] = {{code("BMP\0"), ".bmp", "Windows Bitmap"}};
constexpr VKLinkFileTypeRow kEPSFiles[] = {
    {code("EPSF"), ".eps", "EPS"},
    {code("EPSF"), ".epsf", "EPS"},
    {code("EPSF"), ".eps", "Encapsulated Post Script"},
};
constexpr VKLinkFileTypeRow kSVGFiles[] = {{code("SVG "), ".svg", "SVG"}};
constexpr VKLinkFileTypeRow kWMFFiles[] = {
    {code("WMF\0"), ".wmf", "Windows Meta Files"},
    {code("WMF\0"), ".wmf", "Windows Metafile"},
};

// Each type should appear once, since the lookup stops at the first match. Rows that end at the
// kind, such as IDML, leave the placed-file list at its default. The kind decides more than the
// format family: EPS, SVG and WMF are kPicture, not kImage.
constexpr VKDocumentTypeRow kRows[] = {
    {kVKDocumentTypeInDesign, "indd", "Adobe InDesign", "Adobe InDesign", kLayout, kInDesignFiles},
    {kVKDocumentTypeIDML, "idml", "IDML", "IDML", kLayout},
    {kVKDocumentTypeQuarkXPress, "qxp", "QuarkXPress", "QuarkXPress", kLayout},
    {kVKDocumentTypeAffinityPublisher, "afpub", "Affinity Publisher", "Affinity Publisher",
     kLayout},
    {kVKDocumentTypeIllustrator, "ai", "Adobe Illustrator", "Adobe Illustrator", kLayout},
    {kVKDocumentTypePDF, "pdf", "Adobe Portable Document Format (PDF)", "Adobe Acrobat", kLayout,
     kPDFFiles},
    {kVKDocumentTypePhotoshop, "psd", "Adobe Photoshop", "Adobe Photoshop", kPicture,
     kPhotoshopFiles},
    {kVKDocumentTypePhotoshopLarge, "psb", "Adobe Photoshop", "Adobe Photoshop", kPicture,
     kPhotoshopLargeFiles},
    {kVKDocumentTypeTIFF, "tif", "TIFF", "UNHANDLED", kImage, kTIFFFiles},
    {kVKDocumentTypeJPEG, "jpg", "JPEG", "UNHANDLED", kImage, kJPEGFiles},
    {kVKDocumentTypeJPEG2000, "jp2", "JPEG 2000", "UNHANDLED", kImage, kJPEG2000Files},
    {kVKDocumentTypeJPEG2000Codestream, "jpf", "JPEG 2000", "UNHANDLED", kImage,
     kJPEG2000CodestreamFiles},
    {kVKDocumentTypeStereoscopicJPEG, "jps", "Stereoscopic JPEG", "UNHANDLED", kImage,
     kStereoscopicJPEGFiles},
    {kVKDocumentTypeMultiPictureJPEG, "mpo", "Multiple Picture Object", "UNHANDLED", kImage,
     kMultiPictureJPEGFiles},
    {kVKDocumentTypePNG, "png", "Portable Network Graphics (PNG)", "UNHANDLED", kImage, kPNGFiles},
    {kVKDocumentTypeGIF, "gif", "CompuServe GIF", "UNHANDLED", kImage, kGIFFiles},
    {kVKDocumentTypeBMP, "bmp", "Windows Bitmap", "UNHANDLED", kImage, kBMPFiles},
    {kVKDocumentTypeEPS, "eps", "Encapsulated Post Script", "UNHANDLED", kPicture, kEPSFiles},
    {kVKDocumentTypeSVG, "svg", "Scalable Vector Graphics (SVG)", "UNHANDLED", kPicture, kSVGFiles},
    {kVKDocumentTypeWMF, "wmf", "Windows Metafile", "UNHANDLED", kPicture, kWMFFiles},
    {kVKDocumentTypePublisher, "pub", "Microsoft Publisher", "Microsoft Publisher", kLayout},
};

}  // namespace

std::span<const VKDocumentTypeRow> VKDocumentTypeRows() { return kRows; }

// A linear search from the top; an unknown type gives null, which the caller must test before
// using the row.
const VKDocumentTypeRow *VKDocumentTypeRowFor(uint32_t type) {
  for (const VKDocumentTypeRow &row : kRows) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// PNG finds a row of kind singleImage and gives true; EPS finds a picture row and gives false, as
// does a type without a row.
bool VKIsSingleImageDocumentType(uint32_t type) {
  const VKDocumentTypeRow *row = VKDocumentTypeRowFor(type);
  return row != nullptr && row->kind == VKDocumentKind::singleImage;
}
