#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

// Ordered list of engine objects. The array holds one reference per stored
// element (an object stored twice holds two). Lookups by object compare
// pointers, never isEqual.
//
// A first element sits in the array itself; the block of pointers is made
// when a second one comes, with room for the capacity the array was made
// with, and past that grows to the count needed plus the grow step. A
// document keeps arrays by the ten thousand, most of them empty or holding
// one element.
class VKArray : public VKObject {
 public:
  // Room for 4 elements, growing by 64.
  VKArray();
  // A capacity below 1 means 1; a grow step below 1 means 64.
  VKArray(int64_t capacity, int64_t growStep);

  int64_t count() const { return count_; }

  // Retains and appends; null is ignored.
  void addObject(VKObject *object);
  // Retains and inserts before index; an index at or past the count appends.
  // Null and negative indices are ignored.
  void insertObjectAtIndex(VKObject *object, int64_t index);
  // The element without retaining it; null outside 0 ... count - 1.
  VKObject *objectAtIndex(int64_t index) const;
  // Position of the first element that is this very object; -1 for null or
  // when absent.
  int64_t indexOfObject(const VKObject *object) const;

  // Releases the first occurrence of the object and closes the gap.
  bool removeObject(VKObject *object);
  // Removes the first occurrence of the object found at index (an object
  // stored more than once leaves its earliest place).
  bool removeObjectAtIndex(int64_t index);
  // Releases the element at index itself and closes the gap, whatever other
  // places hold the same object; false outside 0 ... count - 1. Takes no
  // search: a loop removing many elements stays linear.
  bool removeObjectAtPosition(int64_t index);
  // As removeObject, but the array's reference passes to the caller.
  bool detachObject(VKObject *object);
  bool detachObjectAtIndex(int64_t index);
  // Retains object, stores it at index and hands the previous element (with
  // the array's reference) to the caller; null and no change outside
  // 0 ... count - 1 or for a null object.
  VKObject *replaceObjectAtIndex(VKObject *object, int64_t index);
  // Swaps two elements. Equal indices give true without change; otherwise
  // false when either is out of range.
  bool exchangeObjectAtIndex(int64_t indexA, int64_t indexB);
  // Releases every element once per occurrence; the memory is kept.
  void removeAllObjects();
  // Adds count empty (null) slots at the end; false when the array cannot
  // grow. Callers fill the slots with retained objects.
  bool extendCount(int64_t count);

 protected:
  ~VKArray() override;

 private:
  VKObject **items() const { return items_; }
  bool holdsInline() const { return items_ == &inlineItem_; }
  // Room for at least count elements; false, with nothing changed, when the
  // block cannot grow.
  bool reserveRoom(int64_t count);
  // Takes the first occurrence out of the array without releasing it.
  bool takeOutObject(const VKObject *object);

  // Sits in the 32-bit slot the object header leaves free.
  int32_t growStep_ = 0;
  // &inlineItem_ until a second element comes, then the block.
  VKObject **items_ = &inlineItem_;
  int64_t count_ = 0;
  // The block's room in elements; before the block is made, the room it
  // will be made with.
  int64_t capacity_ = 0;
  VKObject *inlineItem_ = nullptr;
};
