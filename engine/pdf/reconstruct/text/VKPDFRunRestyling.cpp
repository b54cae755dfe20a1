#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"
#include "engine/pdf/reconstruct/text/VKPDFRunNeighbours.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLines.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

// Two placement cases that change what runs already gave the block: a number
// set right of the block's left edge on a new line gets a tab from that edge,
// and a character drawn twice over itself keeps the settings of its first
// drawing.

namespace {

constexpr double kTabNumberMinimumIndent = 36;

void setBit(uint32_t *flags, uint32_t bit, bool set) {
  *flags = set ? *flags | bit : *flags & ~bit;
}

// Gives the copy of a run the settings of an attribute record, the reverse of
// building the record from a run's text state.
void takeBackAttributes(VKPDFTextRecord *text, const VKPDFCharAttributes &record) {
  text->state.fontSize = record.fontSize;
  text->state.leading = record.textLeading;
  text->textPaint = record.paint;
  text->spaceWidth = record.spaceWidth;
  text->state.wordSpacing = record.wordSpacingPerSize;
  text->state.characterSpacing = record.characterSpacingPerSize;
  text->tracking = record.tracking;
  text->horizontalScale = record.horizontalScale;
  text->verticalScale = record.verticalScale;
  text->baselineShift = record.baselineShift;
  text->textBlendMode = record.copiedByte;
  uint32_t *flags = &text->state.textFlags;
  const uint16_t attributes = record.attributeFlags;
  setBit(flags, kVKPDFRunExplicitTracking, (attributes & kVKPDFAttrExplicitTracking) != 0);
  setBit(flags, kVKPDFRunFlag24, (attributes & kVKPDFAttrFlag24) != 0);
  setBit(flags, kVKPDFRunFlag25, (attributes & kVKPDFAttrFlag25) != 0);
  setBit(flags, kVKPDFRunSubscript, (attributes & kVKPDFAttrSubscript) != 0);
  setBit(flags, kVKPDFRunSuperscript, (attributes & kVKPDFAttrSuperscript) != 0);
  const uint32_t listKind =
      static_cast<uint32_t>((attributes & kVKPDFAttrListKindMask) >> kVKPDFAttrListKindShift);
  *flags = (*flags & ~kVKPDFRunListKindMask) | (listKind << kVKPDFRunListKindShift);
  *flags = (*flags & ~kVKPDFRenderingModeMask) |
           (static_cast<uint32_t>(record.renderMode) << kVKPDFRenderingModeShift);
}

}  // namespace

void VKPDFRestyleOverprintedChar(VKPDFContext *context, VKPDFPageObject *run) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  const int32_t attributeCount = VKPDFCharAttributesCount(context);
  if (block == nullptr || run == nullptr || attributeCount < 1 || block->charRuns == nullptr ||
      block->charRuns->count() < 1)
    return;
  const VKPDFPageObject *previous = VKPDFTextRunBefore(context, run);
  if (previous == nullptr) return;
  VKPDFTextRecord copy = previous->text;
  copy.font = run->text.font;
  copy.textPaint = run->text.textPaint;
  const int32_t index = VKPDFShortenLastStyleRun(block);
  if (const VKPDFCharAttributes *attributes = VKPDFCharAttributesValues(context, index)) {
    takeBackAttributes(&copy, *attributes);
  }
  VKPDFRegisterCharAttributes(context, &copy, 1);
}

void VKPDFTabNumberToBlockLeft(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || run == nullptr || line == nullptr) return;
  const double left = block->bounds.left;
  // The step runs right after the next line was started at the run, before
  // the run's glyphs are appended, so only a line that holds nothing yet
  // gets the tab: the tab moves the line's start to the block's edge and
  // must stand in front of the number. On a line that already holds text
  // it would follow that text, and the line would no longer start where its
  // first character stands.
  if (left == kVKPDFUnsetBound || VKPDFLineFilledCount(line) > 0 || !(line->startX > left) ||
      VKDifferenceWithin(line->startX, left, kTabNumberMinimumIndent))
    return;
  VKUniStr1024 text;
  VKUniStrClear(&text);
  double width = 0;
  VKPDFCollectRunText(context, run, &text, &width);
  if (width == 0 || !VKUniStrIsNumber(&text)) return;
  const double indent = line->startX - left;
  line->startX = line->penX = left;
  VKPDFInsertRunChar(context, run, line, kVKPDFTabChar, indent);
  const VKPDFTabStop stop{{0, 0}, 0, indent};
  VKPDFAddTabStop(context, line, &stop);
}
