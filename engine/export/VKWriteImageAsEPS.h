#pragma once

// Writes one raster image as an Encapsulated PostScript file.

#include <cstdint>

class VKData;
class VKFilePath;

// Decodes the data into RGBA at one pixel per point and writes it as binary
// EPS. 0 after writing; -3 when the data cannot be decoded, the bitmap is
// empty, the file cannot be opened or a write falls short (the partial file
// is removed then).
int32_t VKWriteImageAsEPS(VKFilePath *destination, VKData *imageData);
