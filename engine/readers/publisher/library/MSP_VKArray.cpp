/*
 * Keeps object pointers in the base class's raw bytes and does the reference counting that raw
 * bytes cannot: one reference per slot, taken on entry and given up on removal.
 */
#include "engine/readers/publisher/library/MSP_VKArray.h"

#include <cstddef>
#include <vector>

MSP_VKArray::MSP_VKArray() { setup(sizeof(VKObject *), 0, 8); }

MSP_VKArray::~MSP_VKArray() { removeAll(); }

void MSP_VKArray::addObject(VKObject *object) {
  if (object == nullptr) return;
  const int64_t i = count();
  if (grow(1) == nullptr) return;
  elements()[i] = object->retain();
}

void MSP_VKArray::setObject(VKObject *object, int64_t i) {
  if (object == nullptr) return;
  if (i < 0 || i >= count()) {
    addObject(object);
    return;
  }
  // Retained first: if the same object is put back and the slot holds its last reference,
  // releasing first would destroy it.
  object->retain();
  VKObject *old = elements()[i];
  elements()[i] = object;
  if (old != nullptr) old->release();
}

VKObject *MSP_VKArray::objectAt(int64_t i) const {
  if (i < 0 || i >= count()) return nullptr;
  return elements()[i];
}

int64_t MSP_VKArray::indexOf(const VKObject *object) const {
  for (int64_t i = 0; i < count(); ++i) {
    if (elements()[i] == object) return i;
  }
  return -1;
}

int MSP_VKArray::removeObject(VKObject *object) {
  const int64_t i = indexOf(object);
  if (i < 0) return -1;
  removeObjectAt(i);
  return 0;
}

void MSP_VKArray::removeObjectAt(int64_t i) {
  if (i < 0 || i >= count()) return;
  VKObject *object = elements()[i];
  // The slot goes first, so code run by the release finds the array already without the object.
  removeRange(i, 1);
  if (object != nullptr) object->release();
}

void MSP_VKArray::removeAll() {
  while (count() > 0) removeObjectAt(count() - 1);
}

void MSP_VKArray::sort(int option, bool reversed) {
  std::vector<VKObject *> sorted;
  sorted.reserve(static_cast<size_t>(count()));
  for (int64_t i = 0; i < count(); ++i) {
    VKObject *element = elements()[i];
    size_t j = 0;
    int result = -1;
    for (; j < sorted.size(); ++j) {
      result = reversed ? element->compare(sorted[j], option) : sorted[j]->compare(element, option);
      if (result >= 0) break;
    }
    // An equal element goes directly behind the first equal one: equals a, b, c come out as a, c,
    // b.
    if (j < sorted.size() && result == 0) ++j;
    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(j), element);
  }
  // Only the order changes, so no reference is taken or given up.
  for (size_t i = 0; i < sorted.size(); ++i) elements()[i] = sorted[i];
}
