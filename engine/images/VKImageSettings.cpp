/*
 * Holds the image readers' limits in process-wide atomics and tests declared sizes against the
 * pixel limit.
 */
#include "engine/images/VKImageSettings.h"

#include <atomic>

#include "platform/imageio/BitmapImage.h"

namespace {
// Four bytes a pixel turn the decoder's byte limit into pixels.
std::atomic<int64_t> gPixelLimit{ardix::platform::kMaxImageBytes / 4};
std::atomic<int64_t> gLinkedFileLimit{int64_t{1} << 30};
std::atomic<bool> gLinkProbing{true};
}  // namespace

int64_t VKImagePixelLimit() { return gPixelLimit.load(); }
void VKSetImagePixelLimit(int64_t pixels) { gPixelLimit.store(pixels); }

int64_t VKLinkedFileSizeLimit() { return gLinkedFileLimit.load(); }
void VKSetLinkedFileSizeLimit(int64_t bytes) { gLinkedFileLimit.store(bytes); }

bool VKLinkProbingEnabled() { return gLinkProbing.load(); }
void VKSetLinkProbingEnabled(bool enabled) { gLinkProbing.store(enabled); }

bool VKImagePixelsFit(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return false;
  // width <= limit and height <= limit / width keeps the product from
  // overflowing.
  const int64_t limit = VKImagePixelLimit();
  // With a limit of 1599, a 40 x 40 image fails because 1599 / 40 is 39; at 1600 it fits.
  return width <= limit && height <= limit / width;
}
