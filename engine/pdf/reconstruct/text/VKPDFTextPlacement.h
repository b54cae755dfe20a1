#pragma once

// Text-run placement: decides, run by run, whether a run continues the
// current line, starts a new line or starts a new text block, inserting
// spaces, tabs and returns for the gaps between runs.

#include <cstdint>

#include "engine/foundation/geometry/VKPoint.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

class VKPageItem;
struct VKPDFContext;
struct VKPDFPageObject;

void VKPDFPlaceTextRun(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *run,
                       VKPDFTextLine *line);
void VKPDFStartTextLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line);
void VKPDFAdoptRunMetrics(VKPDFContext *context, VKPDFTextLine *line, const VKPDFPageObject *run);
void VKPDFMeasureSpaceWidth(VKPDFContext *context, VKPageItem *frame, VKPDFTextRecord *text,
                            VKPDFSpaceMetrics *metrics);
// Appends (index -1) or inserts one character record; -108 in the context
// when the list cannot be made.
void VKPDFAppendTextChar(VKPDFContext *context, VKPDFTextLine *line, uint16_t code, int32_t index,
                         double width);
void VKPDFStartNewTextBlock(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *run,
                            VKPDFPageObject *restartRun, VKPDFTextLine *line);
// Gives the block's bounds to its first object, clears the current text
// frame and forgets the current block.
void VKPDFEndTextBlock(VKPDFContext *context, VKPageItem *frame);

// Gap operations on the current block's line for the run being placed.
bool VKPDFBridgeGap(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line, bool allowTab,
                    double gap);
bool VKPDFAbsorbGapInTracking(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                              double gap);
bool VKPDFFillGapWithSpace(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                           double gap);
bool VKPDFCheckBackwardRun(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                           double gap);
bool VKPDFRunLandsInLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line);
double VKPDFCharExtraSpacing(const VKPDFPageObject *run, uint16_t code);

// The next text object after the run; moves the point to its start. Null
// for mode 0 or when there is none.
VKPDFPageObject *VKPDFNextRunOrigin(VKPDFContext *context, const VKPDFPageObject *run,
                                    VKPoint *point);
uint16_t VKPDFFirstRunChar(const VKPDFPageObject *run);
double VKPDFFirstGlyphAdvance(const VKPDFPageObject *run);
void VKPDFTabNumberToBlockLeft(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line);
void VKPDFRestyleOverprintedChar(VKPDFContext *context, VKPDFPageObject *run);
bool VKPDFNextRunIsLoneHyphen(VKPDFContext *context, const VKPDFPageObject *run);
