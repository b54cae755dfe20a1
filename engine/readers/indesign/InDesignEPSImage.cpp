// InDesign's raw preview images ("EPSImage": a small header, then the
// samples row by row) turned into TIFF files.

#include "engine/readers/indesign/InDesignEPSImage.h"

#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/images/VKImageSettings.h"

namespace {

constexpr int64_t kHeaderLength = 28;

}  // namespace

void VKConvertEPSImageToTIFF(VKData **data) {
  if (data == nullptr || *data == nullptr) return;
  VKData *source = *data;
  *data = nullptr;
  const uint8_t *bytes = source->bytes();
  const int64_t length = source->length();
  if (length < kHeaderLength) {
    source->release();
    return;
  }
  const int64_t width = VKLoadLE32(bytes + 12);
  const int64_t height = VKLoadLE32(bytes + 16);
  const int64_t bits = VKLoadLE32(bytes + 20);
  const uint32_t mode = VKLoadLE32(bytes + 24);
  // The size comes from the file: checked before anything is allocated.
  // Only 1- and 8-bit samples are converted: a sample of another depth is
  // not one bit nor one byte, so reading it byte by byte as 8-bit samples
  // would draw a garbled picture; such a preview is left out (its frame
  // keeps its link) rather than drawn wrong.
  const int64_t channels = mode == 1 ? 1 : mode == 4 ? 4 : 3;
  const bool sizeOk = width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX &&
                      width * height <= VKImagePixelLimit() / channels && (bits == 1 || bits == 8);
  if (!sizeOk) {
    source->release();
    return;
  }
  VKTIFFWriterState state;
  state.width = static_cast<int32_t>(width);
  state.height = static_cast<int32_t>(height);
  // A 1-bit preview is written as 8-bit grey, one byte a pixel.
  state.colorMode = mode == 1 ? kVKTIFFModeGray : mode == 4 ? kVKTIFFModeCMYK : kVKTIFFModeRGB;
  state.bitsPerSample = 8;
  state.xResolution = 72;
  state.yResolution = 72;
  VKTIFFSetUpDirectory(&state, 0);
  if (!state.output) {
    source->release();
    return;
  }
  VKTIFFWriteHeader(&state);
  VKTIFFReserveImageData(&state);

  int64_t at = kHeaderLength;
  auto next = [&](uint8_t fallback) -> uint8_t { return at < length ? bytes[at++] : fallback; };
  for (int64_t row = 0; row < height; ++row) {
    if (mode == 1 && bits == 1) {
      // Each row starts on a new byte, bits from the most significant down.
      uint8_t current = 0;
      bool have = false;
      for (int64_t x = 0; x < width; ++x) {
        if (x % 8 == 0) {
          have = at < length;
          current = have ? bytes[at++] : 0;
        }
        const bool set = !have || ((current >> (7 - x % 8)) & 1) != 0;
        VKTIFFPutByte(&state, set ? 255 : 0);
      }
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      if (mode == 1) {
        VKTIFFPutByte(&state, next(255));
      } else if (mode == 4) {
        const bool whole = length - at >= 4;
        for (int sample = 0; sample < 4; ++sample) VKTIFFPutByte(&state, whole ? bytes[at++] : 0);
        if (!whole) at = length;
      } else {
        const bool whole = length - at >= 3;
        for (int sample = 0; sample < 3; ++sample) VKTIFFPutByte(&state, whole ? bytes[at++] : 255);
        if (!whole) at = length;
      }
    }
  }
  source->release();
  *data = state.output.detach();
}
