#pragma once

// The tags of an embedded ICC profile that an ICCBased colour space keeps:
// the profile's description as the space's name, and the start colour its
// colorant and device-link tags imply. Nothing else of the profile is read.

#include <cstdint>

class VKData;
struct VKPDFContext;
struct VKPDFColorSpace;

// Tag tables with more entries than this are refused.
constexpr uint32_t kVKPDFMaxICCTagCount = 100;
// Characters of a profile description kept as the space's name.
constexpr uint32_t kVKPDFMaxICCDescriptionLength = 64;

// Clears iccDescribed; unless the profile is signed 'acsp' and has at most
// 100 tags, answers 0. Then, for each tag whose data lies inside the
// profile: 'desc' gives iccDescription (when that is still empty); rXYZ,
// gXYZ and bXYZ set their tag mark and make the colour's matching RGB
// component full and its CMYK component and K empty; B2A0 ... B2A2 make the
// colour RGB 0 and full CMYK. 1 (and iccDescribed set) when the space then
// has a description, else 0. The profile's tag reader
// (VKPDFReadICCProfileTags).
int32_t VKPDFReadICCProfileInfo(VKPDFContext *context, const VKData *profile,
                                VKPDFColorSpace *space);
