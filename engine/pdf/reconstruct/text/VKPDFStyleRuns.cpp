// Changes to a block's character runs after registration: a return added
// to the last run, a character added at the end of the closed text, a
// character hidden from the run that covers it.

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
