#pragma once

// JPEG 2000 images: headers read without decoding (size, components, bits
// and resolution from a JP2 or JPX file's header boxes, or from the size
// segment of a bare codestream), and their decoding into RGBA rows.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKImageInfo.h"
#include "platform/imageio/BitmapImage.h"

// Whether the bytes begin like JPEG 2000 data: the signature box of a JP2
// or JPX file, or a codestream's first two markers.
bool VKIsJPEG2000Data(const uint8_t *bytes, int64_t length);

// Fills the image's size, components, bits and resolution (72 dpi when the
// file gives none); 0 when read, else a negative status.
int32_t VKReadJPEG2000HeaderInfo(const VKData *data, VKImageInfo *info);

// Decodes JPEG 2000 data into 8-bit RGBA rows: one component is grey, two
// grey and alpha, three RGB, four RGBA. The resolution is the header's.
bool VKDecodeJPEG2000(const uint8_t *bytes, size_t length, ardix::platform::BitmapImage *image);
