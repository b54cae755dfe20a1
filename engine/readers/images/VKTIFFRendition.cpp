/*
 * Turns a bitmap with four bytes per pixel into an 8-bit RGB TIFF, with or without its alpha
 * channel. The writer state is filled in first, then directory, header and pixel area follow in
 * that order before the rows are written.
 */
#include "engine/readers/images/VKTIFFRendition.h"

#include "engine/foundation/images/VKTIFFWriter.h"

VKData *VKMakeTIFFRendition(const ardix::platform::BitmapImage &image, bool withAlpha) {
  // A 2 by 3 image must hold exactly 24 bytes.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return nullptr;
  }
  VKTIFFWriterState state;
  state.width = image.width;
  state.height = image.height;
  state.colorMode = kVKTIFFModeRGB;
  state.bitsPerSample = 8;
  state.extraSamples = withAlpha ? 1 : 0;
  state.bytesPerPixel = withAlpha ? 4 : 3;
  state.xResolution = image.horizontalResolution;
  state.yResolution = image.verticalResolution;
  VKTIFFSetUpDirectory(&state, 0);
  if (!state.output) return nullptr;
  VKTIFFWriteHeader(&state);
  VKTIFFReserveImageData(&state);
  if (state.writePosition == nullptr) return nullptr;
  const int64_t samples = state.bytesPerPixel;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t *row = image.row(y);
    if (samples == 4) {
      VKTIFFPutBytes(&state, row, int64_t{image.width} * 4);
      continue;
    }
    // Without alpha each pixel gives its first three bytes: pixel 1 is read from offsets 4 to 6.
    for (int32_t x = 0; x < image.width; ++x) VKTIFFPutBytes(&state, row + int64_t{x} * 4, samples);
  }
  return state.output.detach();
}
