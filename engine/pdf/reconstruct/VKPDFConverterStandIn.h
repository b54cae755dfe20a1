#pragma once

// Stand-ins for steps of page reconstruction that are not built yet: text
// blocks, the off-page test of text blocks and drop shadows. Each does
// nothing and answers 0, false or null.

#include <cstdint>

#include "engine/foundation/VKRect.h"

class VKPageItem;
struct VKPDFContext;
struct VKPDFPageObject;
struct VKPDFTextBlock;

// True when the bounds lie off the page.
bool VKPDFBlockOffPage(VKPDFContext *context, const VKRect *bounds);
// Looks for an object drawn under the frame's object as its drop shadow.
void VKPDFMakeDropShadow(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *object);
// The frame of a text block and the first page object it was started from.
VKPageItem *VKPDFTextBlockFrame(const VKPDFTextBlock *block);
const VKPDFPageObject *VKPDFTextBlockFirstObject(const VKPDFTextBlock *block);
