#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"

#include <memory>
#include <type_traits>

namespace {

constexpr uint8_t kCurrentObjectResetBits = 0x07;

thread_local VKPDFSpareList spareStateStack(sizeof(VKPDFGraphicsState), kVKPDFStateStackGrowth);

// The lists a current object owns. The XObject record is a copy of a
// cached one, whose lists it borrows.
void releaseCurrentObjectLists(VKPDFCurrentObject *object) {
  for (VKObject *&payload : object->payload) VKReleaseAndNull(&payload);
  VKReleaseAndNull(&object->characters);
}

static_assert(std::is_trivially_destructible_v<VKPDFCurrentObject>,
              "a current object is cleared by making it anew in place");

}  // namespace

VKPDFSpareList::~VKPDFSpareList() { VKReleaseAndNull(&list_); }

VKData *VKPDFSpareList::take() {
  VKData *list = list_;
  list_ = nullptr;
  return list;
}

void VKPDFSpareList::offer(VKData *list) {
  if (list == nullptr) return;
  if (list->retainCount() != 1 || list->elementSize() != elementSize_ ||
      list->growStep() != growStep_ || list->allocatedLength() > kMostKeptBytes ||
      (list_ != nullptr && list_->capacity() >= list->capacity())) {
    list->release();
    return;
  }
  VKReleaseAndNull(&list_);
  list->setCount(0);
  list_ = list;
}

VKData *VKPDFTakeSpareStateStack() { return spareStateStack.take(); }

VKPDFPageReading::~VKPDFPageReading() {
  VKReleaseAndNull(&resourceStack);
  VKReleaseAndNull(&paths);
  VKPDFReleaseGraphicsStateStack(this);
  VKReleaseAndNull(&graphicsState.clipPaths);
  // The record goes with the reading: its lists are released, its fields
  // need no clearing.
  releaseCurrentObjectLists(&currentObject);
}

void VKPDFResetCurrentObject(VKPDFCurrentObject *object) {
  object->kind = 0;
  VKRectInitEmpty(&object->bounds);
  object->rotation = 0;
  object->skew = 0;
  object->shearOffset = 0;
  for (VKObject *&payload : object->payload) VKReleaseAndNull(&payload);
  object->flags &= static_cast<uint8_t>(~kCurrentObjectResetBits);
}

void VKPDFClearCurrentObject(VKPDFCurrentObject *object) {
  releaseCurrentObjectLists(object);
  // Made anew in place: the record is some 12 KB, and assigning a new one
  // would zero a temporary and copy it over.
  std::destroy_at(object);
  std::construct_at(object);
}

void VKPDFReleaseGraphicsStateStack(VKPDFPageReading *reading) {
  if (reading == nullptr) return;
  for (VKPDFSavedPart &part : reading->savedParts) {
    part.serials.clear();
    part.bytes.clear();
    part.ofState.clear();
  }
  VKData *stack = reading->stateStack;
  if (stack == nullptr) return;
  auto *states = reinterpret_cast<VKPDFGraphicsState *>(stack->bytes());
  for (int64_t index = 0; index < stack->count(); ++index)
    VKReleaseAndNull(&states[index].clipPaths);
  spareStateStack.offer(reading->stateStack);
  reading->stateStack = nullptr;
}
