/*
 * Defines line-closing functions that do no work: lines, tab stops and blocks passed in stay as
 * they are, and the leader functions return 0, meaning no leader.
 */
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"

void VKPDFCloseTextLine(VKPDFContext *, VKPDFTextLine *) {}
void VKPDFAddTabStop(VKPDFContext *, VKPDFTextLine *, const VKPDFTabStop *) {}
void VKPDFTrimTabStops(VKPDFContext *, VKPDFTextLine *, double) {}
void VKPDFShiftTabStops(VKPDFContext *) {}
void VKPDFMeasureLineLeadWords(VKPDFContext *, VKPDFTextBlock *) {}
uint64_t VKPDFFindLeaderPattern(const VKPDFTextLine *) { return 0; }
double VKPDFCollapseLeader(VKPDFContext *, VKPDFTextLine *, int32_t *) { return 0; }
uint64_t VKPDFLeaderKindAt(const uint16_t *) { return 0; }
