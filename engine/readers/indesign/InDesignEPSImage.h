#pragma once

// InDesign's raw preview images ("EPSImage"): bytes 12, 16, 20 and 24 hold
// the width, height, bits per component and mode (1 grey or bitmap, 4 CMYK,
// else RGB) as little-endian 32-bit values; the samples follow from byte 28,
// rows unpadded except for bitmaps.

class VKData;

// Replaces the data in *data (released) by a 72 dpi TIFF of the image;
// samples the data lacks are white (black for CMYK). *data becomes null
// for a header too short, a size of 0 or above the image pixel limit, or
// bits other than 1 and 8.
void VKConvertEPSImageToTIFF(VKData **data);
