// Changes to a block's character runs after registration: a return added
// to the last run, a character added at the end of the closed text, a
// character hidden from the run that covers it, a character moved into the
// run of its neighbour.

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

struct CharRuns {
  VKPDFCharStyleRun *runs = nullptr;
  int32_t count = 0;
};

CharRuns currentCharRuns(VKPDFContext *context) {
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || block->charRuns == nullptr) return {};
  return {reinterpret_cast<VKPDFCharStyleRun *>(block->charRuns->bytes()),
          static_cast<int32_t>(block->charRuns->count())};
}

// The position (from 0) of the run whose characters, counted without the
// skipped ones, include the position; -1 when none does.
int32_t runCovering(const CharRuns &list, int64_t position) {
  if (position < 0) return -1;
  int64_t start = 0;
  for (int32_t index = 0; index < list.count; ++index) {
    const VKPDFCharStyleRun &run = list.runs[index];
    const int64_t length = static_cast<int64_t>(run.length) - run.skipped;
    if (length > 0 && position < start + length) return index;
    if (length > 0) start += length;
  }
  return -1;
}

}  // namespace

void VKPDFExtendLastStyleRun(VKPDFContext *context) {
  const CharRuns list = currentCharRuns(context);
  if (list.count > 0) list.runs[list.count - 1].length += 1;
}

int32_t VKPDFExtendRunAtTextEnd(VKPDFContext *context) {
  const CharRuns list = currentCharRuns(context);
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  const VKPDFTextLine *lines = VKPDFClosedLines(block);
  int64_t textEnd = 0;
  for (int32_t index = 0; index < VKPDFClosedLineCount(block); ++index) {
    textEnd += VKPDFLineTextCount(&lines[index]);
  }
  const int32_t found = runCovering(list, textEnd);
  if (found < 0) return 0;
  list.runs[found].length += 1;
  return found + 1;
}

int32_t VKPDFSkipStyleRunChar(VKPDFContext *context, int32_t position) {
  const CharRuns list = currentCharRuns(context);
  const int32_t found = runCovering(list, position);
  if (found < 0) return 0;
  list.runs[found].skipped += 1;
  return found + 1;
}

bool VKPDFMoveCharToNeighbourRun(VKPDFContext *context, int32_t position, int32_t neighbour) {
  if (neighbour != position - 1 && neighbour != position + 1) return false;
  const CharRuns list = currentCharRuns(context);
  const int32_t from = runCovering(list, position);
  const int32_t to = runCovering(list, neighbour);
  if (from < 0 || to < 0) return false;
  if (from == to) return true;
  // Runs follow each other in text order: the character is the last one
  // its run covers (or the first), and the neighbour's run takes it over.
  list.runs[from].skipped += 1;
  list.runs[to].length += 1;
  return true;
}

bool VKPDFGiveCharOwnTracking(VKPDFContext *context, int32_t position, double tracking) {
  const CharRuns list = currentCharRuns(context);
  const int32_t found = runCovering(list, position);
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (found < 0 || block == nullptr) return false;
  const VKPDFCharStyleRun run = list.runs[found];
  const bool first = runCovering(list, position - 1) != found;
  const bool last = runCovering(list, position + 1) != found;
  if (!first && !last) return false;
  VKPDFCharAttributes copy;
  if (!VKPDFCharAttributesAt(context, run.attributeIndex, &copy)) return false;
  copy.tracking = tracking;
  copy.number = VKPDFAppendCharAttributes(context, copy);
  if (copy.number == 0) {
    context->pageErrorCode = kVKStatusMemoryFull;
    return false;
  }
  if (first && last) {
    list.runs[found].attributeNumber = copy.number;
    list.runs[found].attributeIndex = copy.number - 1;
    list.runs[found].hasOwnTracking = 0;
    return true;
  }
  // The run keeps its other characters; the new one of one character goes
  // before it for its first character, after it for its last.
  auto *own = static_cast<VKPDFCharStyleRun *>(
      block->charRuns->insertElements(1, first ? found : found + 1, true));
  if (own == nullptr) {
    context->pageErrorCode = kVKStatusMemoryFull;
    return false;
  }
  *own = VKPDFCharStyleRun{copy.number, copy.number - 1, 1, 0};
  auto *runs = reinterpret_cast<VKPDFCharStyleRun *>(block->charRuns->bytes());
  runs[first ? found + 1 : found].skipped += 1;
  return true;
}
