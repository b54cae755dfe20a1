/*
 * Gives block finishing steps empty bodies, so calling them leaves blocks, lines and frames as
 * they were.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"

void VKPDFFinishTextBlocks(VKPDFContext *, VKPDFPage *) {}
void VKPDFFinishTextBlock(VKPDFContext *, VKPageItem *) {}
void VKPDFExtendBlockBounds(VKPDFContext *, const VKPDFTextLine *) {}
void VKPDFComputeLineSpacing(VKPDFContext *) {}
void VKPDFComputeBlockBounds(VKPDFContext *) {}
void VKPDFRegisterParagraphs(VKPDFContext *) {}
void VKPDFAssignListLevels(VKPDFContext *) {}
// False means "on the page", whatever the bounds, null included.
bool VKPDFBlockOffPage(VKPDFContext *, const VKRect *) { return false; }
