#pragma once

// Colours of Separation and DeviceN spaces from their colourants: each named
// colourant first takes the colour the document already knows under its
// name; the colour for a set of tint operands is then computed by the
// space's calculator tint transform or, without one, by adding up the
// colourants' own colours. Also the small 16-bit tint operations of image
// extraction and sample conversion, and the 16-bit ink test.

#include <cstdint>

struct VKPDFContext;
struct VKPDFColorSpace;
struct VKPDFColorEntry;

// Gives each named colourant its known colour and classifies it; a space
// with one named colourant takes that colourant's colour.
void VKPDFResolveColorants(VKPDFContext *context, VKPDFColorSpace *space);
// The colour of the space for the operands (tints 0 ... 1, one per
// colourant; missing operands count as full tint when mixing). With store
// set the colourants' tints and the space's own colour are updated and the
// result is classified. 1 when the space has colourants, else 0 (the result
// is then black). The page reconstruction takes no part in the computation:
// it has nothing to add to a multi-ink colour, so no hook of its is called
// (no VKPDFMultiInkHook).
int32_t VKPDFComputeMultiInkColor(VKPDFContext *context, VKPDFColorSpace *space,
                                  VKPDFColorEntry *result, const double *operands,
                                  int64_t operandCount, int32_t store);

// Tints an RGB colour towards white; nothing at tint 1.
void VKTintRGB16(uint16_t rgb[3], double tint);
// Tints a CMYK colour towards no ink; nothing at tint 1.
void VKTintCMYK16(uint16_t cmyk[4], double tint);
// False for no ink at all and for solid black (K full, each of C, M, Y none
// or full); true otherwise. A service of the colour layer: no step of
// today's page reconstruction asks it.
bool VKCMYK16HasInk(const uint16_t cmyk[4]);
