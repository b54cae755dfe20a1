#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/containers/VKValueType.h"

// One entry of a VKDictionary.
struct VKDictionaryEntry {
  VKObject *object;  // retained by the dictionary
  int32_t extra;
  int32_t typeCode;  // a VKValueType
  VKValue value;
  int32_t keyOffset;  // where the key's text starts in the key text
};

// Maps C-string keys to typed values, optionally ignoring ASCII case and
// optionally kept in key order (found by halving; otherwise keys stand in the
// order they were added and are found by a linear scan). Keys are never
// removed. The dictionary retains the objects it holds.
class VKDictionary : public VKObject {
 public:
  VKDictionary(int64_t capacity, bool caseInsensitive, bool sorted);

  int64_t count() const { return count_; }

  // Makes sure the key has an entry, then stores the object (retained) in it,
  // releasing the object the entry held before. A null object leaves the key
  // with an empty entry.
  void setObjectForKey(VKObject *object, const char *key, int32_t typeCode, int32_t extra);
  // The key's position; a new key gets a zeroed entry there. -1 when the
  // dictionary cannot grow or the key is null.
  int64_t setKey(const char *key);
  // Where the key stands, or would be inserted; found tells which.
  int64_t findKey(const char *key, bool *found) const;
  // Not retained; null when absent. Remembers the position found.
  VKObject *objectForKey(const char *key);
  int64_t lastLookupPosition() const { return lastLookupPosition_; }

  // 1 when the keys are equal, 0 when the stored key sorts first, -1 when it
  // sorts after (bytes unsigned, a prefix sorts first).
  int compareKey(const char *storedKey, const char *searchKey) const;
  // ASCII capitals become small letters; other bytes stay.
  static uint8_t foldCase(uint8_t byte);

 protected:
  ~VKDictionary() override;

 private:
  VKDictionaryEntry *entries() const {
    return reinterpret_cast<VKDictionaryEntry *>(entries_->bytes());
  }
  const char *keyAt(int64_t position) const;

  VKRef<VKData> entries_;
  VKRef<VKData> keyText_;
  int64_t count_ = 0;
  bool caseInsensitive_ = false;
  bool sorted_ = false;
  int64_t lastLookupPosition_ = 0;
};
