#pragma once

// What the interpreter asks of the colour code (colour operators, shadings,
// patterns) besides the colour operator table (VKPDFColourOperators,
// VKPDFOperators.h). The shading and pattern steps are stand-ins
// (VKPDFShadingStandIn.cpp) until shadings and patterns are read.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;

// The colour state's start values for a page: fill and stroke "Black".
void VKPDFInitColourState(VKPDFContext *context, VKPDFPage *page);
// sh: looks the shading named by the last name up into the
// current shading, makes the fill colour the shading's colour and lists it;
// 1 when found, 0 when absent (nothing changed).
int32_t VKPDFSelectShading(VKPDFContext *context, VKPDFPage *page);
// sh merged into the page's last object: the record takes over the current shading's stop list.
void VKPDFMergeShading(VKPDFContext *context, VKPDFPage *page, VKPDFPageObject *record);
// Emission: moves the current shading's data out of the graphics
// state (the slot is cleared in every case); null without one.
void *VKPDFTakeCurrentShading(VKPDFContext *context, VKPDFPage *page);
// Runs the tiling-pattern cell of the fill (stroke 0) or stroke (stroke 1)
// colour when it carries the pattern mark, no such cell runs yet and the
// current pattern has content; 1 when the cell ran.
int32_t VKPDFRunPatternCell(VKPDFContext *context, VKPDFPage *page, int32_t stroke);
