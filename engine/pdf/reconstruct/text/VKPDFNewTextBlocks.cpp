/*
 * Moves a run into a fresh frame and block at the place the current block's pen has reached, or
 * closes the current block with no successor. Both functions take the block from the context and
 * do nothing without one. The frame is made first because the new block is built on it.
 */
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextFrames.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

// Where the text jumps, the run goes on in a new text block with a frame of
// its own; the block it leaves stays in the context's list.

void VKPDFStartNewTextBlock(VKPDFContext *context, VKPageItem *, VKPDFPageObject *run,
                            VKPDFPageObject *restartRun, VKPDFTextLine *line) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || run == nullptr || run->secondaryKind != 0) return;
  // A restart drops the characters and tab stops gathered for the open line and rewinds the pen to
  // its start, so the restart run begins where that line began.
  if (restartRun != nullptr) {
    if (line != nullptr) {
      VKReleaseAndNull(&line->characters);
      VKReleaseAndNull(&line->paragraph.tabStops);
      block->penX = line->startX;
      block->penY = line->startY;
    }
    run = restartRun;
  }
  VKPDFTextRecord &text = run->text;
  if (text.placementMode != kVKPDFRunAbsolute) {
    const double angle = text.state.rotation;
    const double skew = text.state.skew;
    if (angle != 0 || skew != 0) {
      // The pivot is the start of the first closed line, or of the open line when none is closed.
      // A start of x 10, y 20 gives the rect {20, 10, 20, 10}, whose centre is that point.
      const VKPDFTextLine *first = VKPDFClosedLineCount(block) > 0 ? VKPDFClosedLines(block) : line;
      if (first != nullptr) {
        const VKRect pivot{first->startY, first->startX, first->startY, first->startX};
        VKPoint pen{block->penX, block->penY};
        VKRotatePointAboutRectCenter(&pivot, &pen, angle, skew);
        block->penX = pen.x;
        block->penY = pen.y;
      }
    }
    text.placementMode = kVKPDFRunAbsolute;
    text.origin = text.lineStartPoint = VKPoint{block->penX, block->penY};
    text.relativeMove = VKPoint{0, 0};
  }
  block->drift = 0;
  VKPageItem *frame = VKPDFNewTextFrame(context, run);
  VKPDFTextBlock *started = VKPDFNewTextBlock(context, frame, run);
  if (restartRun != nullptr && started != nullptr) started->line.savedFirstRun = restartRun;
}

void VKPDFEndTextBlock(VKPDFContext *context, VKPageItem *) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr) return;
  // The bounds must be copied while the block is at hand; the context then forgets it.
  if (block->firstObject != nullptr) block->firstObject->bounds = block->bounds;
  VKPDFSetCurrentTextFrame(context, nullptr);
  context->reconstruction->currentTextBlock = nullptr;
}
