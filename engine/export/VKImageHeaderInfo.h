#pragma once

// The size, resolution and colour mode of encoded image data, as the image
// extraction needs them: the foundation's image header reader (and the PNG
// header reader) filling an image record, with stricter checks of a TIFF.

#include <cstdint>

#include "engine/model/classes/VKImageInfo.h"

class VKData;

// TIFF: pixel width and height, resolution (pixels per inch; 72 when the
// file gives none) and colour mode (1 bitmap, 2 grey, 3 RGB, 4 CMYK, 255
// indexed, 311 Lab). 0 when read; -1 when the data is no readable TIFF (not
// "42", a directory past the data, no size, or a value beyond 32 bits).
int32_t VKReadTIFFHeaderInfo(const VKData *data, VKImageInfo *info);

// The header of BMP, GIF, JPEG, PNG or TIFF data, whose format is given as
// an image type code ('TIFF', 'JPEG', 'PNGf', 'GIFf', BMP): the pixel width
// and height, the resolution (pixels per inch, 72 when the file gives none:
// TIFF tags, PNG pHYs, JPEG JFIF, BMP header) and the colour mode as far as
// the header tells it. True when read.
bool VKReadRasterHeaderInfo(const VKData *data, VKImageInfo *info, uint32_t format);
