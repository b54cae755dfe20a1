#pragma once

// The tags of an embedded ICC profile that the colour space keeps: its
// description and the colorant tags of an RGB profile.

#include <cstdint>

class VKData;
struct VKPDFContext;
struct VKPDFColorSpace;

// Tag tables with more entries than this are refused.
constexpr uint32_t kVKPDFMaxICCTagCount = 100;

// Reads the profile's 'desc' text into iccDescription (when that is empty),
// its rXYZ, gXYZ and bXYZ tags into the matching RGB and CMYK components
// and tag marks, and a B2A0 ... B2A2 tag as a colour without a usable
// value (RGB 0, full CMYK). 0 unless the profile is signed 'acsp' and its
// tag count is at most 100; otherwise 1 (and iccDescribed set) when the
// space then has a description.
int32_t VKPDFReadICCProfileTags(VKPDFContext *context, const VKData *profile, VKPDFColorSpace *space);
