#pragma once

// A Publisher object's settings: values under 32-bit keys, kept in key order.
// Each entry holds a 32-bit value (booleans 0 or 1), a double and a retained
// object (a text value is an VKString). This is the object library's settings
// table (MSP_VKHashTable), the base of components, boxes and the reader
// delegate. Its entries live in one sorted vector rather than an inline area
// of 128 that moves to a memory block when it fills: the order, the values
// and what the getters answer are the same, and the key is found by binary
// search where a scan from the start would find the same entry.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"

struct PubProperty {
  int32_t key = 0;
  int32_t intValue = 0;
  double doubleValue = 0;
  VKObject *object = nullptr;
};

class PubPropertyTable : public VKObject {
 public:
  PubPropertyTable() = default;

  // The entry of the key, made when absent; valid until the next entry is
  // made.
  PubProperty *setInt(int32_t key, int32_t value);
  PubProperty *setBool(int32_t key, bool flag);
  void setDouble(int32_t key, double value);
  // Retains the object and releases the entry's previous one.
  void setObject(int32_t key, VKObject *object);
  void setString(int32_t key, const char *text);
  // Copies all four fields over the entry of its key.
  void setEntry(const PubProperty &entry);

  bool has(int32_t key) const;
  int32_t intValue(int32_t key, int32_t defaultValue) const;
  bool boolValue(int32_t key, bool defaultValue) const;
  double doubleValue(int32_t key, double defaultValue) const;
  VKObject *objectValue(int32_t key, VKObject *defaultValue) const;
  // The text of the key's string, the default when there is none.
  const char *stringValue(int32_t key, const char *defaultText) const;

  // By position in key order; 0, 0 and null at or past the count.
  int32_t keyAt(int64_t i) const;
  int32_t intAt(int64_t i) const;
  VKObject *objectAt(int64_t i) const;
  // The whole entry at the position; null at or past the count.
  const PubProperty *entryAt(int64_t i) const {
    return i >= 0 && i < count() ? &entries_[static_cast<size_t>(i)] : nullptr;
  }
  int64_t count() const { return static_cast<int64_t>(entries_.size()); }
  // Releases every object and empties the table.
  void clear();

 protected:
  ~PubPropertyTable() override;

 private:
  const PubProperty *entryFor(int32_t key) const;
  PubProperty *entryMadeFor(int32_t key);

  std::vector<PubProperty> entries_;
};
