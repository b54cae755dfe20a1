#pragma once

// The picture shown for an image that has no preview of its own.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"

// A new LZW-compressed RGBA TIFF of width x height pixels, plain grey; with
// a non-empty label path, its last component is written in red in a white
// box at the centre. Null when a size is below 1, the image would be too
// large, or encoding fails. Owned by the caller.
VKData *VKMakePlaceholderImage(int32_t width, int32_t height, const VKUniStr1024 *label);
