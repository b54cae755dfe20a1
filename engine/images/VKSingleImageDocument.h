#pragma once

// Reading an image file as a document of one page showing the image.

#include <cstdint>

class VKData;
class VKInputStream;
struct VKDocumentDataRec;
namespace vkReader {
class VKDocument;
}

// Builds the whole model of a TIFF document from the Photoshop layers its
// data carries (the Photoshop reader's VKReadTIFFPhotoshopLayers, also known
// as VKBuildPhotoshopLayersFromTIFF); true when it did, false with the
// document untouched.
using VKTIFFLayerReader = bool (*)(VKDocumentDataRec *document, const VKData *bytes);

// The file type code of a one-image document type ("8BPS", "TIFF", "JPEG",
// "PNGf", "GIFf", "BMP" and a zero byte, "EPSF", and "JP2"/"JPF" with a zero
// byte for the two JPEG 2000 types); 0 for every other type. JPEG 2000 files
// have codes because the image reader opens them as one-page documents like
// the other image files, their headers read by the JPEG 2000 header reader.
uint32_t VKSingleImageFileType(uint32_t documentType);

// The reader base's one-image build (buildFromImage), kept outside the base
// so the model does not depend on the image readers.
// A one-page document showing the image of the bytes: a page the size of
// the image with one graphic frame holding it, or for a TIFF whose layers
// tiffLayers (null for none) builds, those layers; then the steps that end
// every read. 0; -1 for a type without a one-image form or an image whose
// header cannot be read. Photoshop and EPS data give -1 as well: the
// Photoshop reader builds its documents from their layers, and no reader
// opens an EPS file as a document (EPS files are only placed).
int32_t VKBuildSingleImageDocument(vkReader::VKDocument *document, VKData *bytes,
                                   VKTIFFLayerReader tiffLayers);

// After the image reader's read: VKBuildSingleImageDocument on the stream's
// bytes in memory, then one progress step. -2 when that step says stop,
// otherwise the build's result; -8 for a null argument or a stream whose
// content cannot be had in memory. The stereoscopic and multi-picture JPEGs,
// and JPEG data named like a JPEG 2000 file, are laid out as JPEG.
int32_t VKReadSingleImageDocument(vkReader::VKDocument *document, VKInputStream *stream,
                                  VKTIFFLayerReader tiffLayers);
// The same on the stream an image document reader (vkReader::ImageDocReader)
// was opened on; -8 for any other document or one never opened.
int32_t VKReadSingleImageDocument(vkReader::VKDocument *document, VKTIFFLayerReader tiffLayers);
