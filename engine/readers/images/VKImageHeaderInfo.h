#pragma once

// Header readers of placed and opened image files, by file type code, and
// the parts of an image description that come from elsewhere: the stored
// properties of a placed image and the description of an ICC profile.

#include <cstdint>
#include <string>

#include "engine/model/classes/VKImageInfo.h"

class VKData;

// Stores the code in the description's fileType and runs the header reader
// of the code: BMP, GIF, TIFF and PNG through the raster header readers,
// EPSF through the EPS probe, JPEG, JP2, JPF, JPS and MPO through the JPEG
// reader. True when that reader accepted the bytes; false for null data or
// a code without a reader.
bool VKReadImageHeaderInfo(const VKData *data, VKImageInfo *info, uint32_t fileType);

// The colour of an image from its channel count (the last step of the JPEG
// reader): 1 channel of 1 bit is a bitmap, 1 channel grey, 3 RGB, any
// other count CMYK; every colour but the bitmap has 8 bits.
void VKDeriveColourFromChannels(VKImageInfo *info);

// 1 when the bytes are an ICC profile ("acsp" at 36) with at most 100 tags;
// the description then holds the text of its first "desc" tag (version 2
// "desc" or "mluc"), or is empty without one. 0 otherwise, empty.
int32_t VKICCProfileDescription(const uint8_t *bytes, int64_t length, std::string *description);

// Clears the description and fills it from a placed image's stored
// property list: an int32 count, then entries {uint32 tag, int32 length,
// uint8 value type, value}. A negative length, the count or the end of the
// bytes ends the walk. Nothing happens for null data.
void VKImageInfoFromTaggedProperties(const VKData *properties, VKImageInfo *info);
