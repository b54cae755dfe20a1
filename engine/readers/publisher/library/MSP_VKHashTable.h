#pragma once

// Settings table: values under 32-bit keys, kept sorted by key. Each entry
// holds a 32-bit value (booleans 0 or 1), a double and a retained object (a
// text value is an MSP_VKString). Up to 127 entries live inside the table;
// the 128th moves them all to a memory block, where they stay.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

struct MSP_MemBlock;
class MSP_VKString;

struct MSP_HashEntry {
  int32_t key = 0;
  int32_t intValue = 0;
  double doubleValue = 0;
  VKObject *object = nullptr;
};

class MSP_VKHashTable : public VKObject {
 public:
  static constexpr int64_t kInlineEntries = 128;

  MSP_VKHashTable() = default;

  // The entry of the key, made when absent; null when storage runs out.
  MSP_HashEntry *setInt(int32_t key, int32_t value);
  MSP_HashEntry *setBool(int32_t key, bool flag);
  void setDouble(int32_t key, double value);
  // Retains the object and releases the entry's previous one.
  void setObject(int32_t key, VKObject *object);
  void setString(int32_t key, const char *text);
  // Copies all four fields over the entry of its key.
  void setEntry(const MSP_HashEntry &entry);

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
  const MSP_HashEntry *entryAt(int64_t i) const {
    return i >= 0 && i < count_ ? &entries_[i] : nullptr;
  }
  int64_t count() const { return count_; }
  // True once the entries have moved to a memory block.
  bool usesBlock() const { return block_ != nullptr; }
  // Releases every object and returns to the inline area, empty.
  void clear();

 protected:
  ~MSP_VKHashTable() override;

 private:
  // First index whose key is not below the key (the count when none).
  int64_t find(int32_t key) const;
  const MSP_HashEntry *entryFor(int32_t key) const;
  MSP_HashEntry *entryMadeFor(int32_t key);

  MSP_HashEntry inline_[kInlineEntries];
  MSP_MemBlock *block_ = nullptr;
  MSP_HashEntry *entries_ = inline_;
  int64_t count_ = 0;
};
