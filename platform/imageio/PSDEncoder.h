#pragma once

// A flat Photoshop file of one RGBA image: version 1, four 8-bit channels,
// RGB colour mode, no layers, raw planar pixel data, and the resolution
// (when given) as a ResolutionInfo resource.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

// False when the image is empty or larger than the format's 30000 pixels a
// side.
bool EncodePSD(const BitmapImage &image, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output);

}  // namespace ardix::platform
