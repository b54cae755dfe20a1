#pragma once

// The finishing read of one-image sources (TIFF, JPEG, JPEG 2000, the
// stereoscopic and multi-picture JPEGs, PNG, GIF, BMP): the page with the
// image is built after the image reader's read.

#include <cstdint>

class VKInputStream;
namespace vkReader {
class VKDocument;
}

// True for the document types 10 to 18.
bool DSIsSingleImageType(uint32_t documentType);

// The type's steps after a good read outside a preview, from its reader's
// descriptor: for a one-image type the single-image read on the source
// stream, for a Photoshop document (types 8 and 9) its model build. 0 when
// it built the page (and for types without such a step), -2 when it was
// cancelled, -22 when the content did not build: a failed build is a failed
// read, never an empty page.
int64_t DSFinishSingleImageRead(uint32_t documentType, vkReader::VKDocument *reader,
                                VKInputStream *stream);
