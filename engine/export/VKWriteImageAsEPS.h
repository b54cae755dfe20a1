#pragma once

// Writes one raster image as an Encapsulated PostScript file.

#include <cstdint>

class VKData;
class VKFilePath;

// 0 after writing; -3 when the data cannot be decoded, the bitmap is empty
// or the file cannot be opened.
int32_t VKWriteImageAsEPS(VKFilePath *destination, VKData *imageData);
