/*
 * Keeps the current line's character records, metrics and start position as runs are read, and
 * moves from one line to the next. A line begins at the block's pen, takes its space width,
 * spacing and scales from a run, and collects characters that are appended or inserted. Ending it
 * appends a return, closes it, grows the block's bounds and resets the same line object for the
 * next run. Closing can hand the line's lists to the block's closed line, so the reset has to tell
 * handed lists from owned ones. Allocation failures while adding characters are reported through
 * the context's error code, not a return value.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextLines.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

namespace {

constexpr int64_t kLineCharsExtraCapacity = 256;
constexpr int64_t kLineCharsGrowStep = 64;
constexpr double kDefaultLeadingFactor = 1.2;

// Ownership is told by pointer identity: a list that the last closed line also points to belongs
// to that line now, and releasing it here would leave the closed line with a dangling pointer.
void releaseUnlessHanded(VKData **list, const VKData *handed) {
  if (*list != handed) VKReleaseAndNull(list);
}

// Releases what the line still owns, except lists that closing the line
// handed to the block's last closed line.
void releaseLineLists(const VKPDFTextBlock *block, VKPDFTextLine *line) {
  const int32_t closed = VKPDFClosedLineCount(block);
  const VKPDFTextLine *last = closed > 0 ? &VKPDFClosedLines(block)[closed - 1] : nullptr;
  const VKPDFTextLine none{};
  // Without a closed line the comparison is against an empty line, so any list the line still
  // holds is released.
  if (last == nullptr) last = &none;
  releaseUnlessHanded(&line->characters, last->characters);
  releaseUnlessHanded(&line->paragraph.tabStops, last->paragraph.tabStops);
  releaseUnlessHanded(&line->paragraph.listLabel, last->paragraph.listLabel);
}

}  // namespace

// Only the line's own leading counts here; the run's leading goes to paragraph.textLeading and is
// not consulted. A largest size of 12 without leading gives 14.4. The result is 0 while no size is
// known, and the placement then opens a new block.
double VKPDFLineLead(const VKPDFTextLine *line) {
  if (line == nullptr) return 0;
  return line->leading != 0 ? line->leading : kDefaultLeadingFactor * line->paragraph.largestSize;
}

int32_t VKPDFLineFilledCount(const VKPDFTextLine *line) {
  if (line == nullptr) return 0;
  return VKPDFLineCharCount(line) - line->freeTail;
}

void VKPDFRegisterRunChars(VKPDFContext *context, const VKPDFPageObject *run, int32_t count,
                           bool track, double tracking, double size) {
  if (context == nullptr || run == nullptr) return;
  // Works on a copy, so the changed tracking, flag and size reach the registered attributes but
  // not the run.
  VKPDFTextRecord text = run->text;
  if (track) {
    text.tracking = tracking;
    text.state.textFlags |= kVKPDFRunExplicitTracking;
  }
  if (size > 0) text.state.fontSize = size;
  VKPDFRegisterCharAttributes(context, &text, count);
}

void VKPDFInsertRunChar(VKPDFContext *context, const VKPDFPageObject *run, VKPDFTextLine *line,
                        uint16_t code, double width) {
  VKPDFAppendTextChar(context, line, code, -1, width);
  VKPDFRegisterRunChars(context, run, 1, false, 0, 0);
}

int32_t VKPDFShortenLastStyleRun(VKPDFTextBlock *block) {
  if (block == nullptr || block->charRuns == nullptr || block->charRuns->count() < 1) return -1;
  VKData *runs = block->charRuns;
  const int64_t lastIndex = runs->count() - 1;
  VKPDFCharStyleRun *last = reinterpret_cast<VKPDFCharStyleRun *>(runs->bytes()) + lastIndex;
  // Read before the run can be removed, because the removal or release below invalidates the
  // pointer. With run lengths 5 and 1, the second run goes and its index is still returned.
  const int32_t attributeIndex = last->attributeIndex;
  last->length -= 1;
  if (last->length <= 0) {
    if (runs->count() == 1) {
      VKReleaseAndNull(&block->charRuns);
    } else {
      runs->removeElements(1, lastIndex);
    }
  }
  return attributeIndex;
}

void VKPDFEndLineWithReturn(VKPDFContext *context, VKPDFTextLine *line) {
  const int32_t count = VKPDFLineTextCount(line);
  if (count <= 0 || line->leadingCharacters < 0) return;
  // Keeps the line from ending in two returns; the index skips the leading characters, which the
  // text count leaves out.
  if (VKPDFLineChars(line)[line->leadingCharacters + count - 1].code == kVKPDFReturnChar) return;
  VKPDFAppendTextChar(context, line, kVKPDFReturnChar, -1, 0);
  VKPDFExtendLastStyleRun(context);
}

void VKPDFStartNextLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line) {
  // Appended without a check, so even an empty line gets its return, unlike in
  // VKPDFEndLineWithReturn.
  VKPDFAppendTextChar(context, line, kVKPDFReturnChar, -1, 0);
  VKPDFExtendLastStyleRun(context);
  VKPDFCloseAndRestartLine(context, run, line);
}

void VKPDFCloseAndRestartLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line) {
  VKPDFCloseTextLine(context, line);
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  const int32_t closed = VKPDFClosedLineCount(block);
  // The bounds grow by the closed copy, which must happen before the restart moves on; nothing
  // grows when the block has no closed line.
  if (closed > 0) VKPDFExtendBlockBounds(context, &VKPDFClosedLines(block)[closed - 1]);
  VKPDFStartTextLine(context, run, line);
}

void VKPDFAdoptRunMetrics(VKPDFContext *context, VKPDFTextLine *line, const VKPDFPageObject *run) {
  if (line == nullptr || run == nullptr) return;
  const VKPDFTextRecord &text = run->text;
  const double size = text.state.fontSize;
  const double scale = text.horizontalScale;
  line->spaceMetrics = text.spaceMetrics;
  line->horizontalScale = scale;
  const double scaledSpace = line->spaceMetrics.spaceWidth * scale;
  line->secondSpaceWidth = line->spaceMetrics.secondSpaceWidth * scale;
  line->characterSpacing = text.state.characterSpacing * size * scale;
  line->wordSpacing = text.state.wordSpacing * size * scale;
  // Spacings are shares of the font size. At size 10 and scale 1, a space of 2.5 with character
  // spacing 0.05 and word spacing 0.1 gives 4. Spacing that would make the sum negative is ignored
  // here, since the gap tests compare against this width.
  const double spaced = line->characterSpacing + line->wordSpacing + scaledSpace;
  line->spaceWidth = spaced < 0 ? scaledSpace : spaced;

  VKPDFLineParagraph &paragraph = line->paragraph;
  paragraph.fontSize = size;
  // The largest size only grows while the line lasts, as the placement may adopt another run's
  // metrics mid-line; at equal sizes the earlier font stays.
  if (paragraph.largestSize == 0 || paragraph.largestSize < size) {
    paragraph.largestSize = size;
    paragraph.largestFont =
        context != nullptr ? context->reconstruction->runFonts.intern(text.font) : nullptr;
    // What a run brings of its font when no line measured it: the ascent
    // share and the font word the attribute records use without a block.
    paragraph.largestCompanion = 0.75;
    paragraph.largestFontWord = 32;
  }
  paragraph.horizontalScale = scale;
  paragraph.verticalScale = text.verticalScale;
  paragraph.textLeading = text.state.leading;
  line->angle = text.state.rotation;
  line->skew = text.state.skew;

  const uint32_t flags = text.state.textFlags;
  // Clears as well as sets, so the line follows the latest run while its other flags survive.
  auto copyBit = [line](bool set, uint32_t bit) {
    line->flags = set ? line->flags | bit : line->flags & ~bit;
  };
  copyBit((flags & kVKPDFRunFontFlag6) != 0, kVKPDFLineRunFlag6);
  copyBit((flags & kVKPDFRunNegativeHorizontalScale) != 0, kVKPDFLineNegativeHorizontalScale);
  copyBit((flags & kVKPDFRunNegativeVerticalScale) != 0, kVKPDFLineNegativeVerticalScale);
}

void VKPDFStartTextLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line) {
  if (line == nullptr) return;
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  // Must come before the reset, which drops the list pointers.
  releaseLineLists(block, line);
  *line = VKPDFTextLine{};
  line->index = VKPDFClosedLineCount(block);
  line->firstRun = run;
  if (block != nullptr) {
    line->startX = line->penX = block->penX;
    line->startY = line->penY = block->penY;
  }
  if (run == nullptr) return;
  VKPDFMeasureSpaceWidth(context, block != nullptr ? block->frame : nullptr, &run->text,
                         &line->spaceMetrics);
  // Copied back to the run because VKPDFAdoptRunMetrics overwrites the line's space metrics with
  // the run's and would otherwise lose the measured widths.
  run->text.spaceMetrics.spaceWidth = line->spaceMetrics.spaceWidth;
  run->text.spaceMetrics.secondSpaceWidth = line->spaceMetrics.secondSpaceWidth;
  VKPDFAdoptRunMetrics(context, line, run);
  if (block != nullptr) {
    const bool noAttachment = (run->text.state.textFlags & kVKPDFRunNoAttachment) != 0;
    // The flag follows the run that started the latest line; while it is set, the placement
    // attaches no run on another baseline.
    block->flags = noAttachment ? block->flags | kVKPDFBlockNoAttachment
                                : block->flags & ~kVKPDFBlockNoAttachment;
  }
}

void VKPDFAppendTextChar(VKPDFContext *context, VKPDFTextLine *line, uint16_t code, int32_t index,
                         double width) {
  if (line == nullptr) return;
  if (line->characters == nullptr) {
    line->characters =
        new VKData(sizeof(VKPDFTextChar), 0, kLineCharsExtraCapacity, kLineCharsGrowStep, true);
    if (line->characters->bytes() == nullptr) {
      VKReleaseAndNull(&line->characters);
      if (context != nullptr) context->errorCode = kVKStatusMemoryFull;
      return;
    }
  }
  VKData *list = line->characters;
  const int64_t count = list->count();
  VKPDFTextChar *record = nullptr;
  if (index < 0 && line->freeTail > 0 && line->freeTail < count) {
    record = reinterpret_cast<VKPDFTextChar *>(list->bytes()) + (count - 1 - line->freeTail);
    line->freeTail -= 1;
  } else if (index < 0 || index >= count) {
    record = static_cast<VKPDFTextChar *>(list->appendElements(1, true));
  } else {
    record = static_cast<VKPDFTextChar *>(list->insertElements(1, index, true));
  }
  if (record == nullptr) {
    if (context != nullptr) context->errorCode = kVKStatusMemoryFull;
    return;
  }
  *record = VKPDFTextChar{};
  record->code = code;
  record->naturalAdvance = record->advance = record->measuredWidth = width;
  // Only tabs move the pen here; for other characters the caller must account for the width in the
  // pen.
  if (code == kVKPDFTabChar || code == kVKPDFTabMarker) line->penX += width;
  // Returns are skipped so that a hyphen before the return can still be recognised when the next
  // line is placed.
  if (code != kVKPDFReturnChar) line->lastCharacter = code;
}
