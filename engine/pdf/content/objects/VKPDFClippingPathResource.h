#pragma once

// The clipping path an image is drawn through, as the image-resource block
// image editors keep in TIFF files: a path resource named "Path 1" (its
// points relative to the image, 8.24 fixed point) and the clipping-path
// resource that selects it.

#include <cstdint>

class VKData;
struct VKPDFPageObject;

// Bytes of one path record of the block.
constexpr int32_t kVKPDFPathRecordBytes = 26;

// A new block (owned by the caller) for the image record's path list, or
// null when it has none or it is only one rectangle on the image's frame.
VKData *VKPDFMakeClippingPathResource(VKPDFPageObject *object);
