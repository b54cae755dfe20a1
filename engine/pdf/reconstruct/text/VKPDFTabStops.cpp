/*
 * Keeps the tab stops of a text line in a list that exists only once a stop has been stored. A
 * line can also hold one pending stop, marked by a flag, which joins the list when another stop is
 * added or when the line is trimmed at a position beyond it. Stops stay in the order they were
 * added. A last pass over the current block's closed lines offsets their stops by each line's
 * distance from the block's left edge.
 */
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"

namespace {

constexpr int64_t kTabStopGrowStep = 4;
// Stops closer than this are the same stop.
constexpr double kSameStopDistance = 2;

VKPDFTabStop *tabStops(const VKPDFTextLine *line, int64_t *count) {
  VKData *list = line->paragraph.tabStops;
  *count = list != nullptr ? list->count() : 0;
  return list != nullptr ? reinterpret_cast<VKPDFTabStop *>(list->bytes()) : nullptr;
}

void addStop(VKPDFContext *context, VKPDFTextLine *line, const VKPDFTabStop &stop) {
  int64_t count = 0;
  VKPDFTabStop *stops = tabStops(line, &count);
  bool overwritten = false;
  for (int64_t index = 0; index < count; ++index) {
    // The loop runs on after a match, so if several stops lie within 2 of the new one, each
    // becomes a copy of it.
    if (VKDifferenceWithin(stops[index].position, stop.position, kSameStopDistance)) {
      stops[index] = stop;
      overwritten = true;
    }
  }
  if (overwritten) return;
  if (line->paragraph.tabStops == nullptr) {
    auto *list = new VKData(sizeof(VKPDFTabStop), 0, kTabStopGrowStep, kTabStopGrowStep, true);
    // The list is attached to the line only once it has storage; on failure the line keeps its
    // null list.
    if (list->bytes() == nullptr) {
      list->release();
      if (context != nullptr) context->pageErrorCode = kVKStatusMemoryFull;
      return;
    }
    line->paragraph.tabStops = list;
  }
  auto *slot = static_cast<VKPDFTabStop *>(line->paragraph.tabStops->appendElements(1, true));
  if (slot == nullptr) {
    if (context != nullptr) context->pageErrorCode = kVKStatusMemoryFull;
    return;
  }
  *slot = stop;
}

// Adds the line's pending stop, if any, and clears the pending flag.
void addPendingStop(VKPDFContext *context, VKPDFTextLine *line) {
  if ((line->flags & kVKPDFLinePendingTab) == 0) return;
  // Cleared before the add, so a stop that fails for lack of memory is not tried again.
  line->flags &= ~kVKPDFLinePendingTab;
  addStop(context, line, line->pendingTabStop);
}

}  // namespace

void VKPDFAddTabStop(VKPDFContext *context, VKPDFTextLine *line, const VKPDFTabStop *stop) {
  if (line == nullptr || stop == nullptr) return;
  // The pending stop goes in first, so a new stop within 2 of it replaces it.
  addPendingStop(context, line);
  addStop(context, line, *stop);
}

void VKPDFTrimTabStops(VKPDFContext *context, VKPDFTextLine *line, double position) {
  if (line == nullptr) return;
  if ((line->flags & kVKPDFLinePendingTab) != 0 && position > line->pendingTabStop.position) {
    addPendingStop(context, line);
  }
  // Drops a pending stop at or past the position.
  line->flags &= ~kVKPDFLinePendingTab;
  int64_t count = 0;
  VKPDFTabStop *stops = tabStops(line, &count);
  for (int64_t index = 0; index < count; ++index) {
    const double stopPosition = stops[index].position;
    // Trimming at 100 with stops 50, 99 and 150 cuts at 99, which is within 2, and leaves only 50.
    if (!VKDifferenceWithin(stopPosition, position, kSameStopDistance) && stopPosition <= position)
      continue;
    if (index == 0) {
      VKReleaseAndNull(&line->paragraph.tabStops);
    } else {
      line->paragraph.tabStops->setCount(index);
    }
    return;
  }
}

void VKPDFShiftTabStops(VKPDFContext *context) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || VKRectIsDegenerate(&block->bounds, kVKRectDegenerateBothSides)) return;
  VKPDFTextLine *lines = VKPDFClosedLines(block);
  const int32_t lineCount = VKPDFClosedLineCount(block);
  for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
    VKPDFTextLine &line = lines[lineIndex];
    // A line starting at 72 in a block whose left is 50 moves a stop from 30 to 52; a second call
    // would add the 22 again.
    const double shift = VKSnapNearZero(line.startX - block->bounds.left);
    int64_t count = 0;
    VKPDFTabStop *stops = tabStops(&line, &count);
    for (int64_t index = 0; index < count; ++index) stops[index].position += shift;
  }
}
