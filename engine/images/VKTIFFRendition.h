#pragma once

// The uncompressed TIFF form of a decoded image that a picture keeps as its
// image data.

#include "engine/foundation/containers/VKData.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"

// RGB, 8 bits per sample, with an alpha sample when withAlpha, the image's
// resolution recorded; one strip, no compression. Null when the image is
// empty or too large for one TIFF. Owned by the caller.
VKData *VKMakeTIFFRendition(const ardix::platform::BitmapImage &image, bool withAlpha);

// Separated (CMYK), 8 bits per sample, the samples as given, with the
// resolution of image (whose size they must have); otherwise as above.
VKData *VKMakeCMYKTIFFRendition(const ardix::platform::CMYKSamples &samples,
                                const ardix::platform::BitmapImage &image);
