/*
 * Keeps a counted list of object pointers that starts in the one slot inside the array and moves
 * to a separate block when more room is needed. Additions pass through reserveRoom, which may
 * replace items_, so addresses in the list must be taken after it. Slots below count_ hold one
 * reference each or null; slots past it may hold stale pointers, which is why extendCount clears
 * the ones it adds. Removals close the gap by moving pointers down, and differ in whether the
 * reference is released or left to the caller.
 */
#include "engine/foundation/containers/VKArray.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "engine/foundation/containers/VKDataBlocks.h"

namespace {

constexpr int64_t kDefaultCapacity = 4;
constexpr int64_t kDefaultGrowStep = 64;
// growStep_ has 32 bits, so a larger step is cut to this before the cast.
constexpr int64_t kMostGrowStep = INT32_MAX;

// Bytes of count pointers, or false when they do not fit.
bool blockSizeOf(int64_t count, size_t *size) {
  int64_t bytes = 0;
  if (count < 0 || __builtin_mul_overflow(count, int64_t{sizeof(VKObject *)}, &bytes)) {
    return false;
  }
  *size = static_cast<size_t>(bytes);
  return true;
}

}  // namespace

// Documents hold these by the ten thousand: a field more moves them into the
// allocator's next size.
static_assert(sizeof(void *) != 8 || sizeof(VKArray) <= 56);

VKArray::VKArray() : VKArray(kDefaultCapacity, kDefaultGrowStep) {}

VKArray::VKArray(int64_t capacity, int64_t growStep)
    : growStep_(static_cast<int32_t>(growStep > 0 ? std::min(growStep, kMostGrowStep)
                                                  : kDefaultGrowStep)),
      capacity_(capacity > 0 ? capacity : 1) {
  setKind(kVKObjectKindArray);
}

// The elements go first, as their pointers sit in the block. The block's size is worked out anew
// from capacity_, which therefore has to match what was allocated.
VKArray::~VKArray() {
  removeAllObjects();
  size_t size = 0;
  if (!holdsInline() && blockSizeOf(capacity_, &size)) VKFreeDataBlock(items_, size);
}

bool VKArray::reserveRoom(int64_t count) {
  const bool inlined = holdsInline();
  if (count <= (inlined ? 1 : capacity_)) return true;
  // The first block takes the room asked for at construction; should that
  // be more than can be had, the count needed plus the grow step.
  int64_t grown = 0;
  // With the default 4 and 64, the second element makes a block of 4 and the fifth one of 5 + 64 =
  // 69. Should the sum overflow, the bare count is tried.
  if (__builtin_add_overflow(count, int64_t{growStep_}, &grown)) grown = count;
  const int64_t capacity = inlined && count <= capacity_ ? capacity_ : grown;
  size_t size = 0;
  void *block = nullptr;
  int64_t made = capacity;
  if (inlined) {
    if (blockSizeOf(capacity, &size)) block = VKAllocateDataBlock(size, false);
    if (block == nullptr && capacity != grown && blockSizeOf(grown, &size)) {
      block = VKAllocateDataBlock(size, false);
      made = grown;
    }
    if (block != nullptr) std::memcpy(block, &inlineItem_, sizeof inlineItem_);
  } else {
    size_t oldSize = 0;
    if (blockSizeOf(capacity, &size) && blockSizeOf(capacity_, &oldSize)) {
      block = VKResizeDataBlock(items_, oldSize, size);
    }
  }
  // The fields change only past this point, so a failure leaves the list as it was.
  if (block == nullptr) return false;
  items_ = static_cast<VKObject **>(block);
  capacity_ = made;
  return true;
}

void VKArray::addObject(VKObject *object) {
  if (object == nullptr || !extendCount(1)) return;
  items()[count() - 1] = object->retain();
}

void VKArray::insertObjectAtIndex(VKObject *object, int64_t index) {
  if (index >= count()) {
    addObject(object);
    return;
  }
  if (object == nullptr || index < 0 || !reserveRoom(count_ + 1)) return;
  // reserveRoom may have moved the list, so items_ is read only now.
  std::memmove(items_ + index + 1, items_ + index,
               static_cast<size_t>(count_ - index) * sizeof(VKObject *));
  ++count_;
  items_[index] = object->retain();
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
  std::memmove(items_ + index, items_ + index + 1,
               static_cast<size_t>(count_ - index - 1) * sizeof(VKObject *));
  // The last slot keeps its old pointer, now past the count and no longer owned.
  --count_;
  return true;
}

bool VKArray::removeObject(VKObject *object) {
  if (!takeOutObject(object)) return false;
  object->release();
  return true;
}

// For A, B, A and index 2 this finds A and removes the one at 0. An empty slot gives null and so
// false.
bool VKArray::removeObjectAtIndex(int64_t index) { return removeObject(objectAtIndex(index)); }

bool VKArray::removeObjectAtPosition(int64_t index) {
  if (index < 0 || index >= count_) return false;
  VKObject *object = items_[index];
  std::memmove(items_ + index, items_ + index + 1,
               static_cast<size_t>(count_ - index - 1) * sizeof(VKObject *));
  // The element is out of the list before its release, which may destroy it.
  --count_;
  if (object != nullptr) object->release();
  return true;
}

bool VKArray::detachObject(VKObject *object) { return takeOutObject(object); }

bool VKArray::detachObjectAtIndex(int64_t index) { return detachObject(objectAtIndex(index)); }

VKObject *VKArray::replaceObjectAtIndex(VKObject *object, int64_t index) {
  if (object == nullptr || index < 0 || index >= count()) return nullptr;
  // Filling an empty slot also returns null, so null alone does not mean a refusal.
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
  for (int64_t index = 0; index < count_; ++index) VKReleaseAndNull(&items_[index]);
  count_ = 0;
}

bool VKArray::extendCount(int64_t count) {
  if (count == 0) return true;
  int64_t newCount = 0;
  if (count < 0 || __builtin_add_overflow(count_, count, &newCount) || !reserveRoom(newCount)) {
    return false;
  }
  if (count > 0) std::memset(items_ + count_, 0, static_cast<size_t>(count) * sizeof(VKObject *));
  count_ = newCount;
  return true;
}
