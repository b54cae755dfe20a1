#pragma once

// Reads the description of a PNG file from its chunks (IHDR, pHYs, iCCP,
// caBX) without decoding its pixels.

#include <cstdint>

#include "engine/fonts_colours/fonts/VKImageDescription.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKImageInfo.h"

constexpr int kVKStatusNoImageData = -43;
constexpr int kVKStatusNotPNG = -8;

// Fills description from the PNG bytes in data (the caller has recognised
// the signature). 0; kVKStatusNoImageData without data or description.
int VKReadPNGHeader(VKData *data, VKImageDescription *description);

// The same into an image description, for PNG files placed or opened: 0;
// -8 when the bytes do not begin with the PNG signature; -43 without data.
int VKReadPNGHeaderInfo(const VKData *data, VKImageInfo *info);
