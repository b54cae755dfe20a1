#pragma once

// Colour services of the converters: document colour ids of colour-list
// entries and two-stop gradients for recognised blends.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPageObject;
struct VKPDFPaint;

// For an index of the context's colour list: the entry made a swatch and its
// swatch id; otherwise the context's default colour id.
int32_t VKPDFColorIdAt(VKPDFContext *context, int32_t colorIndex);
// Makes swatches of the inks an image is drawn in: its spot colour and the
// named colourants of its colour space; a stencil mask filled with a colour
// other than the default takes that colour (tinted by the fill tint) as the
// ink its extracted image is painted in.
void VKPDFRegisterImageColors(VKPDFContext *context, VKPDFPageObject *object);
// Gives the paint a gradient list (replacing any) from its own fill colour
// to the second paint's fill colour, shaped by the paint's blend kind
// (27672: there and back in three stops). Nothing when memory runs out.
void VKPDFMakeTwoStopGradient(VKPDFContext *context, VKPDFPaint *paint, const VKPDFPaint *second);
