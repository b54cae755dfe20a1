#pragma once

// Text objects to text frames: opens a text frame with its text block and
// feeds the text runs to the line builder; text set on a curve becomes one
// frame whose text follows a path.

#include <cstdint>

class VKPageItem;
struct VKPDFContext;
struct VKPDFPageObject;
struct VKPDFTextBlock;

// The number of further objects the caller must skip.
int32_t VKPDFConvertTextObjects(VKPDFContext *context, VKPDFPageObject *object);
// The further objects a text-on-path frame consumed, or 0.
int32_t VKPDFConvertTextOnPath(VKPDFContext *context, VKPDFPageObject *object);
// Makes the text frame for the object and makes it the current frame.
VKPageItem *VKPDFNewTextFrame(VKPDFContext *context, VKPDFPageObject *object);
// Appends and opens a new text block and makes it the current block: the
// start of a frame's text block (VKPDFStartTextBlock).
VKPDFTextBlock *VKPDFNewTextBlock(VKPDFContext *context, VKPageItem *frame,
                                  VKPDFPageObject *object);
