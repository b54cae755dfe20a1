/*
 * Gives the text placement functions bodies that do no work: no run is placed, no character is
 * appended, and the line and run passed in stay as they were. Functions with a result return
 * false, zero or null whatever their arguments. Ending a block is the one call with an effect, as
 * it clears the context's current block.
 */
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

void VKPDFPlaceTextRun(VKPDFContext *, VKPageItem *, VKPDFPageObject *, VKPDFTextLine *) {}
void VKPDFStartTextLine(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *) {}
void VKPDFAdoptRunMetrics(VKPDFTextLine *, const VKPDFPageObject *) {}
void VKPDFMeasureSpaceWidth(VKPDFContext *, VKPageItem *, VKPDFTextRecord *, VKPDFSpaceMetrics *) {}
void VKPDFAppendTextChar(VKPDFContext *, VKPDFTextLine *, uint16_t, int32_t, double) {}
void VKPDFStartNewTextBlock(VKPDFContext *, VKPageItem *, VKPDFPageObject *, VKPDFPageObject *,
                            VKPDFTextLine *) {}
// Forgets the block so that later calls no longer find it as current. The block itself is neither
// changed nor released here.
void VKPDFEndTextBlock(VKPDFContext *context, VKPageItem *) {
  context->reconstruction.currentTextBlock = nullptr;
}
bool VKPDFBridgeGap(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *, bool, double) { return false; }
bool VKPDFAbsorbGapInTracking(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *, double) { return false; }
bool VKPDFFillGapWithSpace(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *, double) { return false; }
bool VKPDFCheckBackwardRun(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *, double) { return false; }
bool VKPDFRunLandsInLine(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *) { return false; }
double VKPDFCharExtraSpacing(const VKPDFPageObject *, uint16_t) { return 0; }
// The point is left as the caller set it, so it holds no run's start after the null result.
VKPDFPageObject *VKPDFNextRunOrigin(VKPDFContext *, const VKPDFPageObject *, VKPoint *) { return nullptr; }
uint16_t VKPDFFirstRunChar(const VKPDFPageObject *) { return 0; }
double VKPDFFirstGlyphAdvance(const VKPDFPageObject *) { return 0; }
void VKPDFTabNumberToBlockLeft(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *) {}
void VKPDFRestyleOverprintedChar(VKPDFContext *, VKPDFPageObject *) {}
bool VKPDFNextRunIsLoneHyphen(VKPDFContext *, const VKPDFPageObject *) { return false; }
