#pragma once

// The image document reader's descriptor (engine/model/VKReaderDescriptor.h)
// and the signature probes of the image formats it reads as one-page
// documents. Each answers 0 when the file starts with its format's
// signature, else -1.

#include <cstdint>

#include "engine/images/VKSingleImageDocument.h"
#include "engine/model/VKReaderDescriptor.h"

int32_t VKRecognizeTIFF(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeJPEG(VKInputStream *stream, int32_t requestedVersion);
// JPEG 2000: a JP2 or JPX file (its signature box) or a bare codestream.
int32_t VKRecognizeJPEG2000(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizePNG(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeGIF(VKInputStream *stream, int32_t requestedVersion);
int32_t VKRecognizeBMP(VKInputStream *stream, int32_t requestedVersion);

// tiffLayers builds the layers a TIFF file keeps in its Photoshop data.
const VKReaderDescriptor &VKImageReaderDescriptor(VKTIFFLayerReader tiffLayers);
