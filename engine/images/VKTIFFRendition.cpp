/*
 * Packs decoded pixels into an uncompressed TIFF held in memory. Both public functions check the
 * sample count against the size, have startRendition lay out the file, copy the samples into the
 * reserved strip and hand the finished data to the caller.
 */
#include "engine/images/VKTIFFRendition.h"

#include "engine/foundation/images/VKTIFFWriter.h"

namespace {

// The writer set up for one uncompressed strip of width x height pixels of
// the mode; false when the file cannot be made.
bool startRendition(VKTIFFWriterState *state, int32_t width, int32_t height, int32_t colorMode,
                    int32_t bytesPerPixel, int32_t extraSamples,
                    const ardix::platform::BitmapImage &image) {
  // The writer's fields have to be filled in before the directory is set up from them.
  state->width = width;
  state->height = height;
  state->colorMode = colorMode;
  state->bitsPerSample = 8;
  state->extraSamples = extraSamples;
  state->bytesPerPixel = bytesPerPixel;
  state->xResolution = image.horizontalResolution;
  state->yResolution = image.verticalResolution;
  VKTIFFSetUpDirectory(state, 0);
  if (!state->output) return false;
  VKTIFFWriteHeader(state);
  VKTIFFReserveImageData(state);
  // A null write position means there is no room for the pixels, so nothing may be put.
  return state->writePosition != nullptr;
}

}  // namespace

VKData *VKMakeTIFFRendition(const ardix::platform::BitmapImage &image, bool withAlpha) {
  // The cast comes first so that the product is formed in size_t. Source pixels take four bytes
  // each, with or without alpha in the result.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return nullptr;
  }
  VKTIFFWriterState state;
  if (!startRendition(&state, image.width, image.height, kVKTIFFModeRGB, withAlpha ? 4 : 3,
                      withAlpha ? 1 : 0, image)) {
    return nullptr;
  }
  const int64_t samples = state.bytesPerPixel;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t *row = image.row(y);
    if (samples == 4) {
      VKTIFFPutBytes(&state, row, int64_t{image.width} * 4);
      continue;
    }
    // Without alpha the first three of every four bytes are copied: pixel 1 takes bytes 4 to 6 of
    // the row.
    for (int32_t x = 0; x < image.width; ++x) VKTIFFPutBytes(&state, row + int64_t{x} * 4, samples);
  }
  return state.output.detach();
}

VKData *VKMakeCMYKTIFFRendition(const ardix::platform::CMYKSamples &samples,
                                const ardix::platform::BitmapImage &image) {
  if (samples.width < 1 || samples.height < 1 ||
      samples.samples.size() != static_cast<size_t>(samples.width) * samples.height * 4) {
    return nullptr;
  }
  VKTIFFWriterState state;
  if (!startRendition(&state, samples.width, samples.height, kVKTIFFModeCMYK, 4, 0, image)) {
    return nullptr;
  }
  // Four samples per pixel without gaps is already the strip's layout, so one copy suffices. Of
  // image, only the resolution is used.
  VKTIFFPutBytes(&state, samples.samples.data(), static_cast<int64_t>(samples.samples.size()));
  return state.output.detach();
}
