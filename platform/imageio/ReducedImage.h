#pragma once

// Images made smaller while they are read: blocks of whole pixels averaged
// into one, for pictures drawn at fewer pixels than they hold.

#include <cstdint>
#include <functional>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

// The length a side of size pixels is reduced to when asked for at least
// want (1 or more): blocks of the most whole pixels that still leave at
// least want of them, so never below want; the size itself when want is
// not below it.
int32_t ReducedSide(int32_t size, int32_t want);

// Row y of an image being reduced, asked for once each from the top: in
// scratch (room for a row) or wherever the row already lies.
using ReducedImageRow = std::function<const uint8_t *(int32_t y, uint8_t *scratch)>;

// The image of width x height whose rows row gives, of channels samples a
// pixel (1 grey, 3 RGB, 4 straight RGBA), averaged into targetWidth x
// targetHeight RGBA pixels: each the mean of a block of whole source
// pixels, blocks along a side differing by at most one pixel. Colours of
// RGBA rows are weighted by their alpha unless opaque says every alpha is
// 255. The resolution is left for the caller. False when the sizes are not
// from 1 to the source's own, channels is none of those, or the image
// cannot be allocated.
bool ReduceImageRows(int32_t width, int32_t height, int32_t channels, const ReducedImageRow &row,
                     bool opaque, int32_t targetWidth, int32_t targetHeight, BitmapImage *image);

}  // namespace ardix::platform
