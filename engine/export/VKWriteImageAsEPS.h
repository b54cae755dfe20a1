#pragma once

// Writes one raster image as an Encapsulated PostScript file.

#include <cstdint>
#include <vector>

class VKData;
class VKFilePath;

// Decodes the data into RGBA at one pixel per point and writes it as binary
// EPS. 0 after writing; -3 when the data cannot be decoded, the bitmap is
// empty, the file cannot be opened or a write falls short (the partial file
// is removed then).
int32_t VKWriteImageAsEPS(VKFilePath *destination, VKData *imageData);

// The bytes of that file, made in memory: the title is namedFor's file
// name. 0 with them in encoded; -3 when the data cannot be decoded or the
// writer fails (encoded empty then).
int32_t VKEncodeImageAsEPS(const VKFilePath *namedFor, VKData *imageData,
                           std::vector<uint8_t> *encoded);
