#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFRunAppending.h"
#include "engine/pdf/reconstruct/text/VKPDFRunNeighbours.h"

namespace {

// The letter is at least this many times the size of the text beside it.
constexpr double kDropCapSizeRatio = 2.5;
// The text beside the letter starts this close to the letter's end.
constexpr double kBesideTolerance = 2.5;
// The last line beside the letter sits this close to the letter's baseline.
constexpr double kBaselineTolerance = 2.5;

// Where a text object starts: its origin when it is upright, else the
// previous start moved by its relative move.
VKPoint objectStart(const VKPDFPageObject &object, VKPoint previous) {
  const VKPDFTextRecord &text = object.text;
  if (text.state.rotation == 0 && text.state.skew == 0) return text.origin;
  return VKPoint{previous.x + text.relativeMove.x, previous.y + text.relativeMove.y};
}

}  // namespace

void VKPDFDetectDropCap(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                        VKPoint pen) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || run == nullptr || line == nullptr || VKPDFLineTextCount(line) != 1)
    return;
  const double letterSize = run->text.state.fontSize;
  bool first = true;
  VKPoint previous = pen;
  VKPDFDropCap found{};
  int32_t besideLines = 0;
  for (const VKPDFPageObject *object = VKPDFTextRunAfter(context, run); object != nullptr;
       object = VKPDFTextRunAfter(context, object)) {
    if (object->text.placementMode == kVKPDFRunContinues) continue;
    const double size = object->text.state.fontSize;
    const VKPoint start = objectStart(*object, previous);
    const bool sameLine =
        VKWithinThreeQuarters(previous.y, start.y, size * object->text.verticalScale);
    previous = start;
    if (first) {
      if (size <= 0 || letterSize / size < kDropCapSizeRatio ||
          !VKDifferenceWithin(start.x, pen.x, kBesideTolerance))
        return;
      found.width = start.x - line->startX;
      found.fontSize = size;
      first = false;
      continue;
    }
    if (sameLine) continue;
    if (!VKDifferenceWithin(start.x, pen.x, kBesideTolerance)) return;
    ++besideLines;
    if (VKDifferenceWithin(start.y, pen.y, kBaselineTolerance)) {
      found.active = 1;
      found.lineIndex = line->index;
      found.characterCount = VKPDFLineCharCount(line);
      found.lineCount = besideLines + 1;
      block->dropCap = found;
      return;
    }
    if (start.y > pen.y) return;
  }
}
