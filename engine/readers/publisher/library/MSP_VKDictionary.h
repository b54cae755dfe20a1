#pragma once

// Retained objects under text keys, in insertion order; keys are compared
// byte for byte (case-sensitive) and searched linearly.

#include <cstdint>

#include "engine/readers/publisher/library/ArrayBase.h"

class MSP_VKString;

class MSP_VKDictionary : public ArrayBase {
 public:
  MSP_VKDictionary();

  // Stores the object under the key, retained; an object stored there before
  // is released. Null objects are ignored.
  void setObject(const char *key, VKObject *object);
  // Lent; null when absent.
  VKObject *objectForKey(const char *key) const;
  VKObject *objectForString(const MSP_VKString *key) const;
  // Position of the key, with present = 1; the count and present = 0 when
  // absent.
  int64_t find(const char *key, int *present) const;
  int64_t findBytes(const char *key, int64_t keyLength, int *present) const;

  // Entries by position (insertion order); null outside the bounds.
  const char *keyAt(int64_t i) const;
  VKObject *objectAt(int64_t i) const;

 protected:
  ~MSP_VKDictionary() override;

 private:
  struct Entry {
    VKObject *object;
    int64_t keyOffset;
  };
  Entry *entries() { return reinterpret_cast<Entry *>(storage()); }
  const Entry *entries() const { return reinterpret_cast<const Entry *>(storage()); }

  uint8_t *keyText_ = nullptr;
};
