#pragma once

// The header of a TIFF file, with the Photoshop image resources and the ICC
// profile it may carry.

#include <cstdint>

#include "engine/model/classes/VKImageInfo.h"

class VKData;

// Fills the description from the first directory of the TIFF file: sizes,
// bits, colour, channels, resolution (pixels per inch; 72 when absent,
// without an absolute unit or below 1), planar configuration, alpha
// samples, the Photoshop resources of tag 34377, the ICC profile's
// description and the mark of layer data (tag 37724). Reads stay inside the
// data. 0; -43 for no data, a byte order other than "II" and "MM", or a size
// beyond 32 bits.
int32_t VKReadTIFFImageInfo(const VKData *data, VKImageInfo *info);
// The same, from length bytes at bytes.
int32_t VKReadTIFFImageInfo(const uint8_t *bytes, int64_t length, VKImageInfo *info);
