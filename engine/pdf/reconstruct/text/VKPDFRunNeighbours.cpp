/*
 * Finds what stands next to a text run in the page's object array and answers questions about the
 * run that follows. A lookup turns the run's pointer into an index and steps through the array
 * from there, so the run must be an element of that array, not a copy. The origin and hyphen
 * queries build on the forward search.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunNeighbours.h"

#include <cstdint>

#include "engine/foundation/geometry/VKTransform.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

// The run's position in the current page's object list, or -1 when it is not
// in it.
int64_t positionOf(VKPDFContext *context, const VKPDFPageObject *run, VKPDFPageObject **objects,
                   int64_t *count) {
  *objects = nullptr;
  *count = 0;
  if (context == nullptr || context->currentPage == nullptr || run == nullptr) return -1;
  VKPDFPageObject *list = VKPDFPageObjects(context->currentPage->objects);
  const int64_t total = VKPDFPageObjectCount(context->currentPage->objects);
  // The bounds are checked before subtracting because the difference of pointers into different
  // arrays has no meaning. On failure the outputs stay null and zero.
  if (list == nullptr || run < list || run >= list + total) return -1;
  *objects = list;
  *count = total;
  return run - list;
}

VKPDFPageObject *searchRun(VKPDFContext *context, const VKPDFPageObject *run, int64_t step) {
  VKPDFPageObject *objects = nullptr;
  int64_t count = 0;
  int64_t position = positionOf(context, run, &objects, &count);
  if (position < 0) return nullptr;
  // Stepping before the first test keeps the run itself out of the result: from index 4 with step
  // -1 the search begins at 3.
  for (position += step; position >= 0 && position < count; position += step) {
    VKPDFPageObject *object = objects + position;
    if (object->kind == kVKPDFObjectPageStart || object->kind == kVKPDFObjectPageEnd) break;
    if (VKPDFIsTextRun(object)) return object;
  }
  return nullptr;
}

}  // namespace

VKPDFPageObject *VKPDFObjectBeforeRun(VKPDFContext *context, const VKPDFPageObject *run) {
  VKPDFPageObject *objects = nullptr;
  int64_t count = 0;
  const int64_t position = positionOf(context, run, &objects, &count);
  // Below 1 covers both a run outside the list (-1) and one at index 0, which has nothing before
  // it.
  if (position < 1 || objects[position - 1].kind == kVKPDFObjectPageStart) return nullptr;
  return objects + position - 1;
}

VKPDFPageObject *VKPDFTextRunBefore(VKPDFContext *context, const VKPDFPageObject *run) {
  return searchRun(context, run, -1);
}

VKPDFPageObject *VKPDFTextRunAfter(VKPDFContext *context, const VKPDFPageObject *run) {
  return searchRun(context, run, 1);
}

// The point is input and output: upright text replaces the caller's value, turned or skewed text
// adds to it, so it must hold a position beforehand. A null result leaves it untouched.
VKPDFPageObject *VKPDFNextRunOrigin(VKPDFContext *context, const VKPDFPageObject *run,
                                    VKPoint *point) {
  VKPDFPageObject *next = VKPDFTextRunAfter(context, run);
  if (next == nullptr || next->text.placementMode == kVKPDFRunContinues) return nullptr;
  if (point != nullptr) {
    const VKPDFTextState &state = next->text.state;
    if (state.rotation == 0 && state.skew == 0) {
      *point = next->text.origin;
    } else if (next->text.placementMode == kVKPDFRunAbsolute) {
      // Turned text is laid out upright: the page's move from this run's
      // origin to the next one's, turned back as the text is turned, from
      // where this run stands in the block.
      VKPoint move{next->text.origin.x - run->text.origin.x,
                   next->text.origin.y - run->text.origin.y};
      const bool flipX = (state.textFlags & kVKPDFRunNegativeHorizontalScale) != 0;
      const bool flipY = (state.textFlags & kVKPDFRunNegativeVerticalScale) != 0;
      double angle = state.rotation;
      // Only a horizontal flip without a vertical one adds the half turn: a rotation of 30 becomes
      // 210, and the move is turned by -210.
      if (flipX && !flipY) angle += 180;
      const VKRect origin{0, 0, 0, 0};
      // The empty rectangle at zero has its centre there, so the move turns as a vector and keeps
      // no offset.
      VKRotatePointAboutRectCenter(&origin, &move, -angle, -state.skew);
      point->x += move.x;
      point->y += move.y;
    } else {
      point->x += next->text.relativeMove.x;
      point->y += next->text.relativeMove.y;
    }
  }
  return next;
}

uint16_t VKPDFFirstRunChar(const VKPDFPageObject *run) {
  const VKPDFTextChar *characters = VKPDFRunChars(run);
  return characters != nullptr && VKPDFRunCharCount(run) > 0 ? characters[0].code : 0;
}

double VKPDFFirstGlyphAdvance(const VKPDFPageObject *run) {
  const VKPDFTextChar *characters = VKPDFRunChars(run);
  return characters != nullptr && VKPDFRunCharCount(run) > 0 ? characters[0].advance : 0;
}

bool VKPDFNextRunIsLoneHyphen(VKPDFContext *context, const VKPDFPageObject *run) {
  const VKPDFPageObject *next = VKPDFTextRunAfter(context, run);
  while (next != nullptr && VKPDFRunCharCount(next) == 0) next = VKPDFTextRunAfter(context, next);
  if (next == nullptr || VKPDFRunCharCount(next) != 1 || !VKIsHyphenChar(VKPDFFirstRunChar(next)))
    return false;
  const VKPDFPageObject *after = VKPDFTextRunAfter(context, next);
  // A following run that starts with 5 gives false, one that starts with a letter true. Empty runs
  // are skipped before the hyphen but not after it; there the character 0 counts as no digit.
  return !VKIsASCIIDigit(VKPDFFirstRunChar(after));
}
