#pragma once

// Decoding the image files the engine places: TIFF, JPEG, PNG, GIF and BMP
// through the platform's codecs, the first page of a PDF through the
// platform's PDF renderer at 72 dots per inch. EPS, PICT and PCX have no
// decoder here. The size a header declares is checked against the pixel
// limit before anything is decoded.

#include <cstdint>

#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"

struct VKDecodedImage {
  ardix::platform::BitmapImage bitmap;  // RGBA rows from the top
  double width = 0;                     // points: pixels x 72 / resolution
  double height = 0;
  // 2 grey, 3 RGB or 4 CMYK: what the file holds (the bitmap is RGBA).
  int32_t colorMode = 3;
  bool hasAlpha = false;  // some pixel is not opaque
  // The file's own samples when it is a JPEG or TIFF of 8-bit CMYK the
  // decoders read as such (empty otherwise): what a kept copy stores.
  ardix::platform::CMYKSamples cmyk;
};

// True when the bytes of the given kind (an image kind code) decoded.
bool VKDecodeImageBytes(const uint8_t *bytes, int64_t length, uint32_t kind, VKDecodedImage *image);

// A Windows metafile (WMF or EMF) drawn into RGBA pixels at its size in
// points, at up to four times 72 pixels per inch (its longest side at most
// 2048 pixels, never under 72 per inch), on a transparent background. False
// for other bytes.
bool VKDecodeMetafile(const uint8_t *bytes, int64_t length, VKDecodedImage *image);

// The header's pixel size, resolution and colour mode of encoded TIFF,
// JPEG, PNG, GIF or BMP bytes; false for other kinds or an unreadable
// header. Nothing is decoded.
struct VKImageHeader {
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  double horizontalResolution = 72;
  double verticalResolution = 72;
  int32_t colorMode = 0;  // the codes of the TIFF writer; 0 unknown
  int32_t bitsPerChannel = 0;
  int32_t channelCount = 0;
};
bool VKProbeImageHeader(const uint8_t *bytes, int64_t length, uint32_t kind, VKImageHeader *header);
