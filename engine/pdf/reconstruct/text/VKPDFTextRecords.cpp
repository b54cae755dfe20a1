/*
 * Gives typed access to the line, block and run records of text reconstruction, and tears them
 * down. The accessors view untyped VKData lists as arrays and treat a missing owner or list as
 * empty, so a loop bounded by the count never touches a null array. Release runs from context to
 * blocks to lines, each level freeing its lists before it is zeroed.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"

int32_t VKPDFLineTextCount(const VKPDFTextLine *line) {
  if (line == nullptr) return 0;
  // With 10 records, 2 leading and 1 in the free tail, the result is 7.
  return VKPDFLineCharCount(line) - line->leadingCharacters - line->freeTail;
}

VKPDFTextLine *VKPDFClosedLines(const VKPDFTextBlock *block) {
  if (block == nullptr || block->closedLines == nullptr) return nullptr;
  return reinterpret_cast<VKPDFTextLine *>(block->closedLines->bytes());
}

int32_t VKPDFClosedLineCount(const VKPDFTextBlock *block) {
  if (block == nullptr || block->closedLines == nullptr) return 0;
  return static_cast<int32_t>(block->closedLines->count());
}

int32_t VKPDFClosedTextCount(const VKPDFTextBlock *block) {
  const VKPDFTextLine *lines = VKPDFClosedLines(block);
  int32_t total = 0;
  // A null block gives a count of 0, so the null array is not indexed.
  for (int32_t index = 0; index < VKPDFClosedLineCount(block); ++index) {
    total += VKPDFLineTextCount(&lines[index]);
  }
  return total;
}

VKPDFTextChar *VKPDFRunChars(const VKPDFPageObject *run) {
  if (run == nullptr || run->text.characters == nullptr) return nullptr;
  return reinterpret_cast<VKPDFTextChar *>(run->text.characters->bytes());
}

int32_t VKPDFRunCharCount(const VKPDFPageObject *run) {
  if (run == nullptr || run->text.characters == nullptr) return 0;
  return static_cast<int32_t>(run->text.characters->count());
}

bool VKPDFIsTextRun(const VKPDFPageObject *object) {
  return object != nullptr &&
         (object->kind == kVKPDFObjectText || object->secondaryKind == kVKPDFObjectText);
}

VKPDFTextBlock *VKPDFCurrentTextBlock(VKPDFContext *context) {
  return context != nullptr ? context->reconstruction->currentTextBlock : nullptr;
}

void VKPDFReleaseTextLine(VKPDFTextLine *line) {
  if (line == nullptr) return;
  // The lists go before the reset below, which overwrites their pointers; the run pointers are not
  // owned and are merely forgotten.
  VKReleaseAndNull(&line->characters);
  VKReleaseAndNull(&line->paragraph.tabStops);
  VKReleaseAndNull(&line->paragraph.listLabel);
  *line = VKPDFTextLine{};
}

void VKPDFTextBlockRelease(VKPDFTextBlock *block) {
  if (block == nullptr) return;
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  // Lines are released while closedLines still holds their records, the way to their own lists.
  for (int32_t index = 0; index < VKPDFClosedLineCount(block); ++index) {
    VKPDFReleaseTextLine(&lines[index]);
  }
  VKReleaseAndNull(&block->closedLines);
  VKReleaseAndNull(&block->charRuns);
  VKReleaseAndNull(&block->paraRuns);
  // The current line is stored in the block itself, outside closedLines, so it needs its own
  // release.
  VKPDFReleaseTextLine(&block->line);
  *block = VKPDFTextBlock{};
}

void VKPDFReleaseTextBlocks(VKPDFContext *context) {
  if (context == nullptr) return;
  VKPDFReconstructionState &state = *context->reconstruction;
  // Blocks have no destructor, so clear() alone would leak their lists.
  for (VKPDFTextBlock &block : state.textBlocks) VKPDFTextBlockRelease(&block);
  state.textBlocks.clear();
  state.currentTextBlock = nullptr;
}
