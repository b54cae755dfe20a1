/*
 * Takes the runs one at a time and joins each to the one before it when both carry the same
 * positionSerial. The continuation holds the previous run, its emitted origin and its computed
 * end. A call reads these, may change the previous run's last character as well as the new run,
 * then overwrites them. Calls must therefore follow the order of the runs, with character advances
 * already filled in.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunContinuation.h"

#include <cmath>
#include <numbers>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

// The page-space unit vector along the run's baseline (y downward).
VKPoint baselineDirection(const VKPDFTextRecord &text) {
  const double angle = text.state.rotation * std::numbers::pi / 180;
  return {std::cos(angle), -std::sin(angle)};
}

double totalAdvance(const VKPDFTextRecord &text) {
  double total = 0;
  if (text.characters == nullptr) return total;
  const auto *characters = reinterpret_cast<const VKPDFTextChar *>(text.characters->bytes());
  for (int64_t index = 0; index < text.characters->count(); ++index)
    total += characters[index].advance;
  return total;
}

// A move along the baseline after the run's last character.
void extendLastAdvance(VKPDFTextRecord &text, double move) {
  if (text.characters == nullptr || text.characters->count() == 0) return;
  auto *last =
      reinterpret_cast<VKPDFTextChar *>(text.characters->bytes()) + (text.characters->count() - 1);
  // The advance takes the whole move, the adjustment the move before scaling: at scale 0.5 a move
  // of 2 adds 4 to adjustment and 2 to advance. A scale of 0 counts as 1 to keep the division
  // defined.
  const double scale = text.horizontalScale != 0 ? text.horizontalScale : 1.0;
  last->adjustment += move / scale;
  last->advance += move;
}

}  // namespace

void VKPDFContinueRun(VKPDFRunContinuation *continuation, VKPDFPageObject *run) {
  VKPDFTextRecord &text = run->text;
  const VKPoint emitted = text.origin;
  const VKPoint direction = baselineDirection(text);
  VKPoint start = emitted;
  VKPDFPageObject *previous = continuation->previous;
  if (previous != nullptr && previous->text.state.positionSerial == text.state.positionSerial) {
    const VKPoint moved = {emitted.x - continuation->emittedOrigin.x,
                           emitted.y - continuation->emittedOrigin.y};
    // Only the difference of the emitted origins counts: emitted x 10, then 13, after a run that
    // ended at 50 gives a start of 53.
    start = {continuation->end.x + moved.x, continuation->end.y + moved.y};
    if (previous->text.state.rise == text.state.rise) {
      text.placementMode = kVKPDFRunContinues;
      const double along = moved.x * direction.x + moved.y * direction.y;
      if (along != 0) extendLastAdvance(previous->text, along);
    } else {
      text.placementMode = kVKPDFRunAbsolute;
      text.origin = start;
      text.lineStartPoint = start;
    }
  } else if (text.placementMode == kVKPDFRunContinues) {
    // The run it continued has no characters: nothing to follow.
    text.placementMode = kVKPDFRunAbsolute;
  }
  const double advance = totalAdvance(text);
  continuation->previous = run;
  // This is the origin saved on entry, since text.origin may have been replaced by start; the next
  // difference needs two emitted origins.
  continuation->emittedOrigin = emitted;
  continuation->end = {start.x + direction.x * advance, start.y + direction.y * advance};
}
