#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/containers/VKValueType.h"

// One entry of a VKBinaryDict.
struct VKBinaryDictEntry {
  VKObject *object;  // retained by the dictionary; null in a scalar entry
  int32_t extra;
  int32_t typeCode;  // a VKValueType
  VKValue value;
  int32_t spare;
  int32_t key;
};

// Maps signed 32-bit keys to typed values. Entries stand in the order their
// keys were first stored; a key index sorted by key finds them by halving.
// The dictionary retains the objects it holds; its removals hand the
// reference to the caller.
//
// A document keeps one dictionary per text run and page item, so the
// entries and the key index share one block, made on the first store with
// room for the capacity given and grown by the grow step, or by a quarter
// of the entries once that is more.
//
// Entry pointers are valid until the next operation that adds or removes an
// entry.
class VKBinaryDict : public VKObject {
 public:
  VKBinaryDict();
  VKBinaryDict(int64_t capacity, int64_t growStep);

  int64_t count() const { return count_; }

  // Stores the object (retained) under key, releasing the object the entry
  // held before. Null stores nothing. True when the entry was created.
  // There is no switch that keeps an existing entry instead: every caller
  // stores to replace, so such a flag would only ever read false.
  bool setObjectForKey(VKObject *object, int32_t key, int32_t typeCode, int32_t extra);
  // The key's entry, made (zeroed, carrying the key) when absent; null when
  // the dictionary cannot grow. created (when given) tells which happened.
  VKBinaryDictEntry *entryForKeyCreating(int32_t key, bool *created);
  // Appends zeroed entries carrying keys[0] ... keys[count - 1], in that
  // order, when the keys are distinct and none is stored yet: what count
  // entryForKeyCreating calls would make, with the key index sorted once
  // instead of searched and shifted for each. The first new entry (the rest
  // follow it); null, with nothing stored, when a key repeats or is stored,
  // count is below 1 or the dictionary cannot grow.
  VKBinaryDictEntry *appendNewEntries(const int32_t *keys, int64_t count);
  // The key's entry or null. position (when given) receives where the key
  // stands, or would be inserted, in the key index.
  VKBinaryDictEntry *findEntry(int32_t key, int64_t *position) const;
  // Not retained; null when absent.
  VKObject *objectForKey(int32_t key) const;

  // Access in storage order; null (or key 0) outside 0 ... count - 1.
  // Defined here: the writers and the usage scans call them once per entry
  // of every run's dictionary.
  VKBinaryDictEntry *entryAtIndex(int64_t index) const {
    return index >= 0 && index < count_ ? entries() + index : nullptr;
  }
  VKObject *objectAtIndex(int64_t index) const {
    const VKBinaryDictEntry *entry = entryAtIndex(index);
    return entry != nullptr ? entry->object : nullptr;
  }
  int32_t keyAtIndex(int64_t index) const {
    const VKBinaryDictEntry *entry = entryAtIndex(index);
    return entry != nullptr ? entry->key : 0;
  }
  // Storage index of the first entry holding this very object; -1 for null or
  // when absent.
  int32_t indexOfObject(const VKObject *object) const;

  // Removes the first entry holding this very object; the dictionary's
  // reference passes to the caller.
  void removeObject(VKObject *object);
  // Removes, as removeObject, the object stored under key.
  void removeObjectForKey(int32_t key);
  // Releases every object and empties the dictionary.
  void removeAllObjects();
  // Makes room for capacity entries in all, for a caller that knows how
  // many it will store; false, with nothing changed, when the block cannot
  // be had. Entry pointers no longer hold afterwards.
  bool reserve(int64_t capacity);
  // Gives back the room past the entries stored, for a dictionary that is
  // finished (a later store grows it again by the grow step). Entry
  // pointers no longer hold afterwards.
  void shrinkToFit();

  bool isEqual(const VKObject *other) const override;
  // Same count and pairwise equal values in storage order; keys and extras
  // are not compared.
  bool isEqualToDict(const VKBinaryDict *other) const;

 protected:
  ~VKBinaryDict() override;

 private:
  // One pair of the key index.
  struct KeyIndexPair {
    int32_t storageIndex;
    int32_t key;
  };

  // The entries, then room for capacity_ of them, then the key index.
  VKBinaryDictEntry *entries() const { return reinterpret_cast<VKBinaryDictEntry *>(block_); }
  KeyIndexPair *pairs() const {
    return reinterpret_cast<KeyIndexPair *>(
        block_ + capacity_ * static_cast<int64_t>(sizeof(VKBinaryDictEntry)));
  }
  // Room for one more entry and pair; false when the block cannot grow.
  bool makeRoom();
  // Moves the block to room for capacity entries (at least the count);
  // false, with nothing changed, when it cannot be had.
  bool resize(int64_t capacity);

  uint8_t *block_ = nullptr;
  int64_t count_ = 0;
  int64_t capacity_ = 0;
  int64_t firstCapacity_;
  int64_t growStep_;
};
