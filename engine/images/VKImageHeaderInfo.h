#pragma once

// Header readers of placed and opened image files, by file type code, and
// the parts of an image description that come from elsewhere: the stored
// properties of a placed image and the description of an ICC profile.

#include <cstdint>
#include <string>

#include "engine/model/classes/VKImageInfo.h"

class VKData;

// Stores the code in the description's fileType and runs the header reader
// of the code: BMP and GIF through their readers below, TIFF through the
// TIFF header reader (VKReadTIFFImageInfo), PNG through the PNG reader,
// EPSF through the EPS probe, JPEG, JP2, JPF, JPS and MPO through the JPEG
// reader. True when that reader accepted the bytes; false for null data or
// a code without a reader.
bool VKReadImageHeaderInfo(const VKData *data, VKImageInfo *info, uint32_t fileType);
// The same, from length bytes at bytes: TIFF and JPEG headers are read
// where the bytes are, the others from a copy of them.
bool VKReadImageHeaderInfo(const uint8_t *bytes, int64_t length, VKImageInfo *info,
                           uint32_t fileType);

// The headers of BMP and GIF files: 0, or -43 for null data or a null
// description. Short or odd headers still give 0 with what the bytes held
// (missing bytes read as zeros), so callers test the pixel size. Both
// report RGB with 8 bits (a BMP of 1 bit per pixel: a bitmap).
// BMP: the core header (12 bytes) gives 16-bit sizes at 72 dpi; any other
// header 32-bit sizes (a negative height, rows stored top-down, counts by
// its size) and the resolution from pixels per metre.
int32_t VKReadBMPHeaderInfo(const VKData *data, VKImageInfo *info);
// GIF: the logical screen's size at 72 dpi, format version 87; the
// signature is the recogniser's concern.
int32_t VKReadGIFHeaderInfo(const VKData *data, VKImageInfo *info);

// The colour of an image from its channel count (the last step of the JPEG
// reader): 1 channel of 1 bit is a bitmap, 1 channel grey, 3 RGB, any
// other count CMYK; every colour but the bitmap has 8 bits.
void VKDeriveColourFromChannels(VKImageInfo *info);

// 1 when the bytes are an ICC profile ("acsp" at 36) with at most 100 tags;
// the description then holds the text of its first "desc" tag (version 2
// "desc" or "mluc"), or is empty without one. 0 otherwise, empty.
int32_t VKICCProfileDescription(const uint8_t *bytes, int64_t length, std::string *description);

// The packed image information reader (VKReadPackedImageInfo).
// Clears the description and fills it from a placed image's stored
// property list: an int32 count, then entries {uint32 tag, int32 length,
// uint8 value type, value}. A negative length, the count or the end of the
// bytes ends the walk. Nothing happens for null data.
void VKImageInfoFromTaggedProperties(const VKData *properties, VKImageInfo *info);
