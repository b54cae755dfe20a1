#pragma once

// Preview pictures of QuarkXPress projects: the request a picture box's
// preview is converted with, and the bitmap pictures (separate planes per
// channel, with an optional palette or Lab samples) of format 2560 and later
// turned into TIFF data.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/strings/VKUniStr.h"

struct VKPicBoxRec;

namespace vkReader {

// Request flag bits.
enum : uint8_t {
  kQuarkPreviewFileWritten = 1u << 1,  // a preview file was written to outputPath
  kQuarkPreviewTIFFResult = 1u << 2,   // TIFF data was left in result
  kQuarkPreviewNoAlpha = 1u << 3,      // write no alpha samples
};

struct VKQuarkPreviewRequest {
  const VKUniStr1024 *documentPath = nullptr;
  VKUniStr1024 *outputPath = nullptr;
  int32_t formatVersion = 0;
  int32_t byteOrder = 0;
  VKPicBoxRec *pictureBox = nullptr;
  uint8_t flags = 0;
  VKData *previewData = nullptr;  // borrowed
  double bounds[4] = {};          // top, left, bottom, right
  VKRef<VKData> result;           // converted TIFF data
};

// The state of one conversion. The data pointers cover the whole picture
// data; every read stays between dataStart and dataEnd.
struct VKQuarkPictureConverter {
  VKQuarkPreviewRequest *request = nullptr;
  int32_t mode = 0;
  int64_t dataLength = 0;
  const uint8_t *dataStart = nullptr;
  const uint8_t *dataEnd = nullptr;
  int32_t imageDataSize = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerSample = 0;
  int32_t sourceKind = 0;  // 0 RGB + alpha, 2 RGB, 4 palette, 6 CMYK, 255 grey, 256 grey + alpha
  double xResolution = 0;
  double yResolution = 0;
  uint8_t imageFlags = 0;  // bit 0 palette use, bit 1 Lab samples, bit 2 zero is black
  int32_t paletteKind = 0;
  int32_t paletteBytes = 0;
  int16_t paletteEntries = 0;
  const uint8_t *palette = nullptr;
  VKTIFFWriterState tiff;
};

// Converts the bitmap entry at entry (within the converter's data) into TIFF
// data in converter->tiff.output: 0, or -1 for a bad header or a plane wider
// than the image (nothing produced).
int32_t VKQuarkBitmapToTIFF(VKQuarkPictureConverter *converter, const uint8_t *entry);

// The picture conversion of a preview: 1 when something was produced (TIFF
// data moved into the request's result, flag bit 2), 0 otherwise.
int32_t VKQuarkConvertPicture(VKQuarkPreviewRequest *request);

// Composites one R, G, B, A palette entry over white in place.
void VKCompositeOverWhite(uint8_t *pixel);

}  // namespace vkReader
