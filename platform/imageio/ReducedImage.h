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

// The image of width x height whose straight RGBA rows row(y, destination)
// writes (width x 4 bytes, asked for once each from the top), averaged into
// targetWidth x targetHeight pixels: each pixel the mean of a block of whole
// source pixels, blocks along a side differing by at most one pixel, colours
// weighted by their alpha. With opaque, every alpha is 255 and the weighting
// is left out. The resolution is left for the caller. False when the sizes
// are not from 1 to the source's own or the image cannot be allocated.
bool ReduceRGBARows(int32_t width, int32_t height,
                    const std::function<void(int32_t, uint8_t *)> &row, bool opaque,
                    int32_t targetWidth, int32_t targetHeight, BitmapImage *image);

}  // namespace ardix::platform
