#pragma once

// The colours of an Indexed image's palette: the lookup the sample
// conversion maps 8-bit indexes through, and the colour map of a palette
// image file.

#include <cstdint>

struct VKPDFXObject;

// Colour-map entries of a palette image file per table (red, green, blue).
constexpr int32_t kVKPDFColorMapEntries = 256;

// For a palette output or an Indexed image: builds the output's lookup (red,
// green and blue tables of 16-bit values) and its base family.
void VKPDFBuildImageLookup(VKPDFXObject *xobject);
// Fills colorMap (red, green and blue tables of kVKPDFColorMapEntries
// 16-bit values each) for a palette image file made of the image.
void VKPDFBuildTIFFColorMap(uint16_t *colorMap, const VKPDFXObject *xobject);
