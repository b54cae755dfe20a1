#pragma once

// Reading an image file as a document of one page showing the image.

#include <cstdint>

class VKInputStream;
namespace vkReader {
class VKDocument;
}

// Gives the model's one-image builder (vkReader::VKDocument::buildFromImage)
// the image header reader and the finishing steps of a read. Idempotent.
void VKInstallSingleImageServices();

// After the image reader's read: buildFromImage on the stream's bytes in
// memory, then one progress step. -2 when that step says stop, otherwise
// buildFromImage's result (0 built; -1 a type without a one-image form or an
// image whose header cannot be read); -8 for a null argument or a stream
// whose content cannot be had in memory. The stereoscopic and multi-picture
// JPEGs, and JPEG data named like a JPEG 2000 file, are laid out as JPEG.
int32_t VKReadSingleImageDocument(vkReader::VKDocument *document, VKInputStream *stream);
// The same on the stream an image document reader (vkReader::ImageDocReader)
// was opened on; -8 for any other document or one never opened.
int32_t VKReadSingleImageDocument(vkReader::VKDocument *document);
