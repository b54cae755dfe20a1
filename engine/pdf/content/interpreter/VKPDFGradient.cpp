/*
 * Creates, reads and releases gradients kept in two linked containers: a list holding one gradient
 * record, whose stops pointer leads to the second. VKPDFNewGradientList builds the pair, the
 * accessors hand out pointers into it, and VKPDFReleaseGradientList takes it apart.
 */
#include "engine/pdf/content/interpreter/VKPDFGradient.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKModelCodes.h"

namespace {

// Relies on the order of the kind constants: any kind numbered from kFourPointKind through
// kOutsideKind gets class 4.
int32_t shadingClassOf(int32_t kind) {
  if (kind == kReversedKind) return 0;
  if (kind >= kFourPointKind && kind <= kOutsideKind) return 4;
  return 3;
}

}  // namespace

VKPDFGradient *VKPDFGradientOf(VKData *list) {
  if (list == nullptr || list->count() < 1 ||
      list->length() < static_cast<int64_t>(sizeof(VKPDFGradient)))
    return nullptr;
  return reinterpret_cast<VKPDFGradient *>(list->bytes());
}

VKPDFGradientStop *VKPDFGradientStops(VKPDFGradient *gradient, int64_t *count) {
  // Cleared before the checks, so a null result comes with a count of 0.
  if (count != nullptr) *count = 0;
  if (gradient == nullptr || gradient->stops == nullptr || gradient->stops->count() < 1)
    return nullptr;
  if (count != nullptr) *count = gradient->stops->count();
  return reinterpret_cast<VKPDFGradientStop *>(gradient->stops->bytes());
}

// The stops start empty, with a capacity of 1 when stopCapacity is zero or negative.
VKData *VKPDFNewGradientList(int32_t kind, int32_t stopCapacity) {
  auto *list = new VKData(sizeof(VKPDFGradient), 1, 0, 1, true);
  auto *stops =
      new VKData(sizeof(VKPDFGradientStop), 0, stopCapacity > 0 ? stopCapacity : 1, 2, true);
  VKPDFGradient *gradient = VKPDFGradientOf(list);
  if (gradient == nullptr) {
    list->release();
    stops->release();
    return nullptr;
  }
  gradient->kind = kind;
  gradient->shadingClass = shadingClassOf(kind);
  gradient->stops = stops;
  return list;
}

void VKPDFReleaseGradientList(VKData **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  // The stops go with the last reference to the list.
  VKPDFGradient *gradient = VKPDFGradientOf(*slot);
  if (gradient != nullptr && (*slot)->retainCount() == 1) VKReleaseAndNull(&gradient->stops);
  VKReleaseAndNull(slot);
}
