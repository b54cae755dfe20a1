#pragma once

// Run appending: copies a placed run's glyphs into the line and turns the
// PDF's spacing into tracking, inserted spaces and tabs; recognises drop
// caps.

#include <cstdint>

#include "engine/foundation/geometry/VKPoint.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

class VKPageItem;
struct VKPDFContext;
struct VKPDFPageObject;

void VKPDFAppendTextRun(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *run,
                        VKPDFTextLine *line);
// The last tracking value.
double VKPDFAnalyzeRunSpacing(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *run,
                              VKPDFTextLine *line, int32_t glyphCount, double largestAdjustment);
uint16_t VKPDFRunCharAt(VKPDFContext *context, const VKPDFPageObject *run, int32_t index);
void VKPDFDetectDropCap(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                        VKPoint pen);
