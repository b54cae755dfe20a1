#pragma once

// Ordered array of retained VKObject pointers.

#include <cstdint>

#include "engine/readers/publisher/library/ArrayBase.h"

class MSP_VKArray : public ArrayBase {
 public:
  MSP_VKArray();

  // Retains and appends (null is ignored).
  void addObject(VKObject *object);
  // Below the count replaces (old released, new retained); otherwise appends.
  void setObject(VKObject *object, int64_t i);
  // Lent; null outside 0 to count - 1.
  VKObject *objectAt(int64_t i) const;
  // First index of that very object, -1 when absent.
  int64_t indexOf(const VKObject *object) const;
  // -1 when absent; otherwise the object is released and removed (0).
  int removeObject(VKObject *object);
  void removeObjectAt(int64_t i);
  void removeAll();
  // Insertion sort through the elements' compare with the option; reversed
  // compares each element with the list instead of the list with it.
  void sort(int option, bool reversed);

 protected:
  ~MSP_VKArray() override;

 private:
  VKObject **elements() { return reinterpret_cast<VKObject **>(storage()); }
  VKObject *const *elements() const {
    return reinterpret_cast<VKObject *const *>(storage());
  }
};
