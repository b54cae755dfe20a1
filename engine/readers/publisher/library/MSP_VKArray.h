#pragma once

// Ordered array of retained MSP_VKObject pointers.

#include <cstdint>

#include "engine/readers/publisher/library/ArrayBase.h"

class MSP_VKArray : public ArrayBase {
 public:
  MSP_VKArray();

  // Retains and appends (null is ignored).
  void addObject(MSP_VKObject *object);
  // Below the count replaces (old released, new retained); otherwise appends.
  void setObject(MSP_VKObject *object, int64_t i);
  // Lent; null outside 0 to count - 1.
  MSP_VKObject *objectAt(int64_t i) const;
  // First index of that very object, -1 when absent.
  int64_t indexOf(const MSP_VKObject *object) const;
  // -1 when absent; otherwise the object is released and removed (0).
  int removeObject(MSP_VKObject *object);
  void removeObjectAt(int64_t i);
  void removeAll();
  // Insertion sort through the elements' compare with the option; reversed
  // compares each element with the list instead of the list with it.
  void sort(int option, bool reversed);

 protected:
  ~MSP_VKArray() override;

 private:
  MSP_VKObject **elements() { return reinterpret_cast<MSP_VKObject **>(storage()); }
  MSP_VKObject *const *elements() const {
    return reinterpret_cast<MSP_VKObject *const *>(storage());
  }
};
