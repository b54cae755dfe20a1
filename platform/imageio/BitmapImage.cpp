/*
 * Checks a raster's size against the byte limit before any pixel memory is sized from it.
 */
#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

bool ImageSizeFits(int64_t width, int64_t height, int64_t bytesPerPixel) {
  if (width < 1 || height < 1 || bytesPerPixel < 1) return false;
  // With each side at most 2^29 the product below stays within 2^58, so 64 bits cannot overflow.
  if (width > kMaxImageBytes || height > kMaxImageBytes) return false;
  return width * height <= kMaxImageBytes / bytesPerPixel;
}

bool AllocateImage(BitmapImage *image, int64_t width, int64_t height) {
  if (!ImageSizeFits(width, height, 4)) return false;
  image->width = static_cast<int32_t>(width);
  image->height = static_cast<int32_t>(height);
  image->pixels.assign(static_cast<size_t>(width * height * 4), 0);
  return true;
}

}  // namespace ardix::platform
