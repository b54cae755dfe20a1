#pragma once

// What the interpreter asks of the colour code (colour operators, shadings,
// patterns) besides the colour operator table (VKPDFColourOperators,
// VKPDFOperators.h).

#include <cstdint>

struct VKPDFColorEntry;
struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;
struct VKPDFXObject;

// The colour state's start values for a page: fill and stroke "Black".
void VKPDFInitColourState(VKPDFContext *context, VKPDFPage *page);
// sh: looks the shading named by the last name up into the current
// shading, makes the fill colour the shading's colour and lists it; 1 when
// found, 0 when absent (nothing changed).
int32_t VKPDFSelectShading(VKPDFContext *context, VKPDFPage *page);
// scn and SCN with a pattern name (UTF-8, without "/"): looks the pattern
// up into the current pattern; a shading pattern's shading becomes the
// current shading, the shading flag is set and the colour becomes the
// shading's colour. 1 when the pattern was found.
int32_t VKPDFSelectPattern(VKPDFContext *context, VKPDFPage *page, const char *name, bool fill);
// The record, emitted with the shading flag or merged into, takes a
// reference to the current shading's gradient, with the gradient's angle
// and the CTM's flips.
void VKPDFAttachShading(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record);
// An image mask drawn while the fill is an axial or radial shading (sh or a
// shading pattern) takes the shading's colours, its geometry mapped into
// the image's unit square; otherwise the image is left alone.
void VKPDFSetStencilShade(VKPDFContext *context, VKPDFPage *page, VKPDFXObject *image);
// The colour half way along the current shading's gradient, listed in the
// document's colours; false when the shading has no stops.
bool VKPDFShadingMiddleColor(VKPDFContext *context, VKPDFPage *page, VKPDFColorEntry *color);
// Runs the tiling-pattern cell of the fill (stroke 0) or stroke (stroke 1)
// colour when it carries the pattern mark, no pattern cell runs yet and the
// current pattern has content; 1 when the cell ran.
int32_t VKPDFRunPatternCell(VKPDFContext *context, VKPDFPage *page, int32_t stroke);
