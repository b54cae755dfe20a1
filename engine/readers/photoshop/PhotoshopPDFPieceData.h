#pragma once

// The Photoshop document a PDF saved by Photoshop carries in its piece
// information: the flattened image's XObject describes the image, then the
// image resources and the layer data (little-endian Photoshop data) are read
// by a Photoshop reader working on the PDF document's own data record.

#include <cstdint>

struct VKPDFContext;

namespace vkReader {
class PhotoshopReader;
}

// Reads the piece data into the reader: its header values, image resources
// and layer records, channel data and the blocks that follow. For the time
// of the call the reader works on the data record of the document that owns
// the context; its own record is back on return. 0 when the piece
// information is Photoshop's, -1 when it is not (nothing read).
int32_t PhotoshopReadPDFPieceData(VKPDFContext *context, vkReader::PhotoshopReader *reader);

// The same with a reader of its own, released at the end: what the PDF
// reader runs once it has read a Photoshop /Private dictionary.
void VKPDFReadPhotoshopPieceData(VKPDFContext *context);
