#pragma once

// Reads the description of a PNG file from its chunks (IHDR, pHYs, iCCP,
// caBX) without decoding its pixels.

#include <cstdint>

#include "engine/fonts_colours/fonts/VKImageDescription.h"
#include "engine/foundation/containers/VKData.h"

constexpr int kVKStatusNoImageData = -43;

// Fills description from the PNG bytes in data (the caller has recognised
// the signature). 0; kVKStatusNoImageData without data or description.
int VKReadPNGHeader(VKData *data, VKImageDescription *description);
