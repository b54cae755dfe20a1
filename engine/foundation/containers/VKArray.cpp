#include "engine/foundation/containers/VKArray.h"

#include <utility>

namespace {

constexpr int64_t kDefaultCapacity = 64;
constexpr int64_t kDefaultGrowStep = 64;

}  // namespace

VKArray::VKArray() : VKArray(kDefaultCapacity, kDefaultGrowStep) {}

VKArray::VKArray(int64_t capacity, int64_t growStep)
    : backing_(VKRef<VKData>::adopt(new VKData(sizeof(VKObject *), 0, capacity, growStep, false))) {
  setKind(kVKObjectKindArray);
}

VKArray::~VKArray() { removeAllObjects(); }

void VKArray::addObject(VKObject *object) {
  if (object == nullptr || !extendCount(1)) return;
  items()[count() - 1] = object->retain();
}

void VKArray::insertObjectAtIndex(VKObject *object, int64_t index) {
  if (index >= count()) {
    addObject(object);
    return;
  }
  if (object == nullptr || index < 0) return;
  if (backing_->insertElements(1, index, false) == nullptr) return;
  items()[index] = object->retain();
}

VKObject *VKArray::objectAtIndex(int64_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  return items()[index];
}

int64_t VKArray::indexOfObject(const VKObject *object) const {
  if (object == nullptr) return -1;
  for (int64_t index = 0; index < count(); ++index) {
    if (items()[index] == object) return index;
  }
  return -1;
}

bool VKArray::takeOutObject(const VKObject *object) {
  const int64_t index = indexOfObject(object);
  if (index < 0) return false;
  backing_->removeElements(1, index);
  return true;
}

bool VKArray::removeObject(VKObject *object) {
  if (!takeOutObject(object)) return false;
  object->release();
  return true;
}

bool VKArray::removeObjectAtIndex(int64_t index) { return removeObject(objectAtIndex(index)); }

bool VKArray::detachObject(VKObject *object) { return takeOutObject(object); }

bool VKArray::detachObjectAtIndex(int64_t index) { return detachObject(objectAtIndex(index)); }

VKObject *VKArray::replaceObjectAtIndex(VKObject *object, int64_t index) {
  if (object == nullptr || index < 0 || index >= count()) return nullptr;
  VKObject *previous = items()[index];
  items()[index] = object->retain();
  return previous;
}

bool VKArray::exchangeObjectAtIndex(int64_t indexA, int64_t indexB) {
  if (indexA == indexB) return true;
  if (indexA < 0 || indexA >= count() || indexB < 0 || indexB >= count()) return false;
  std::swap(items()[indexA], items()[indexB]);
  return true;
}

void VKArray::removeAllObjects() {
  for (int64_t index = 0; index < count(); ++index) VKReleaseAndNull(&items()[index]);
  backing_->setCount(0);
}

bool VKArray::extendCount(int64_t count) {
  return backing_->appendElements(count, true) != nullptr;
}
