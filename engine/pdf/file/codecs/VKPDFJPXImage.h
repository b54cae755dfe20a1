#pragma once

// The JPX adapter: JPEG 2000 data (a JP2 file or a bare codestream) of an
// image stream decoded by OpenJPEG into interleaved 8-bit samples. OpenJPEG
// is the JPEG 2000 library of the platform's image stack, so it decodes JPX
// here in place of JasPer; it reads the same two formats.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

struct VKPDFJPXImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  // Bits per sample of the first component in the data.
  int32_t precision = 0;
  // width x height x components bytes, row by row, one byte of each
  // component per pixel. Subsampled components are spread over the pixels
  // they cover; every component is scaled to 0 ... 255.
  VKRef<VKData> samples;
  // Set when the image was not decoded because it holds more samples than
  // the limit given.
  bool overSampleLimit = false;
};

// Decodes length bytes of JPX data into image; 1 when decoded, else 0 (the
// image is then left empty). Images above maxSamples samples (width x
// height x components) are not decoded.
int VKPDFDecodeJPXData(const uint8_t *bytes, int64_t length, int64_t maxSamples,
                       VKPDFJPXImage *image);
