#pragma once

// Text block finishing: after a page's objects are placed every block
// becomes a finished frame with paragraphs, bounds, list levels and story;
// empty and off-page blocks lose their frame.

#include <cstdint>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

class VKPageItem;
struct VKPDFContext;
struct VKPDFPage;

void VKPDFFinishTextBlocks(VKPDFContext *context, VKPDFPage *page);
void VKPDFFinishTextBlock(VKPDFContext *context, VKPageItem *frame);
// Closes the block's open line (a no-op once it is closed).
void VKPDFCloseBlockLastLine(VKPDFContext *context, VKPDFTextBlock *block);
void VKPDFExtendBlockBounds(VKPDFContext *context, const VKPDFTextLine *line);
void VKPDFComputeLineSpacing(VKPDFContext *context);
void VKPDFComputeBlockBounds(VKPDFContext *context);
void VKPDFRegisterParagraphs(VKPDFContext *context);
void VKPDFAssignListLevels(VKPDFContext *context);
// True when the bounds lie off the page.
bool VKPDFBlockOffPage(VKPDFContext *context, const VKRect *bounds);
