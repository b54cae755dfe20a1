#pragma once

// The pieces a PDF saved by Photoshop keeps of its document, named by the
// piece information: the image XObject of the flattened image and the
// streams of Photoshop data (image resources, layer data).

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;
struct VKPDFXObject;

// Reads the image XObject's dictionary that ref names into the zeroed record
// (nothing for a null reference or an object that cannot be reached). Where
// the stream begins, the image is taken as 8 bits per component, its colour
// model from the /Colors of its decode parameters: 1 grey, 4 CMYK, any other
// value RGB. The samples are not read.
void VKPDFReadPieceImage(VKPDFContext *context, const VKPDFObjectRef *ref, VKPDFXObject *image);

// The decoded bytes of the stream object that ref names, at most the
// context's decoded-bytes limit of one stream; null for a null reference, an
// object that cannot be reached or one without a stream.
VKRef<VKData> VKPDFReadPieceStream(VKPDFContext *context, const VKPDFObjectRef *ref);
