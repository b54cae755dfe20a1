/*
 * Reads single closed lines without looking at their neighbours; the one function that writes does
 * so through the pointers it is given.
 */
#include "engine/pdf/reconstruct/text/VKPDFParagraphLines.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"

namespace {

constexpr double kSnapTolerance = 2.5;

}  // namespace

double VKPDFTenth(double value) { return VKRoundTo1Decimal(VKSnapNearZero(value)); }

void VKPDFSnapIndent(double *indent, uint32_t *flags, uint32_t snappedFlag) {
  // An indent of -1.8 becomes 0 and sets the flag; 3.1 stays and clears a flag left from before.
  if (VKDifferenceWithin(*indent, 0, kSnapTolerance)) {
    *flags |= snappedFlag;
    *indent = 0;
  } else {
    *flags &= ~snappedFlag;
  }
}

bool VKPDFLineHasTabStops(const VKPDFTextLine &line) {
  return line.paragraph.tabStops != nullptr && line.paragraph.tabStops->count() > 0;
}

const VKPDFListLabel *VKPDFActiveListLabel(const VKPDFTextLine &line) {
  const VKData *list = line.paragraph.listLabel;
  if (list == nullptr || list->count() < 1 || list->bytes() == nullptr) return nullptr;
  // The first element is read as a label straight from the bytes, so smaller elements would be
  // read past their end.
  if (list->elementSize() < static_cast<int64_t>(sizeof(VKPDFListLabel))) return nullptr;
  const auto *label = reinterpret_cast<const VKPDFListLabel *>(list->bytes());
  return label->active != 0 ? label : nullptr;
}

VKPDFTextChar *VKPDFLineHyphenRecord(const VKPDFTextLine *line) {
  VKPDFTextChar *characters = VKPDFLineChars(line);
  int32_t index = VKPDFLineCharCount(line) - line->freeTail - 1;
  if (characters == nullptr || index < line->leadingCharacters ||
      index >= VKPDFLineCharCount(line)) {
    return nullptr;
  }
  // With 10 records and a free tail of 2, index 7 closes the line; if it is a return, 6 is the
  // answer. Stepping back can leave the line's text, hence the second check.
  if (characters[index].code == kVKPDFReturnChar) --index;
  return index >= line->leadingCharacters ? &characters[index] : nullptr;
}
