/*
 * Keeps settings in an array sorted by key, first in the inline area and later in a memory block.
 * Each setter goes through entryMadeFor, which finds the key's slot or opens one in order, and the
 * getters by key go through entryFor, which never inserts. Other code reads through entries_, so
 * that pointer must be refreshed whenever the storage changes. The table owns one reference to
 * each object it holds.
 */
#include "engine/readers/publisher/library/MSP_VKHashTable.h"

#include <cstddef>
#include <cstring>

#include "engine/readers/publisher/library/MSP_MemBlock.h"
#include "engine/readers/publisher/library/MSP_VKString.h"

MSP_VKHashTable::~MSP_VKHashTable() { clear(); }

int64_t MSP_VKHashTable::find(int32_t key) const {
  int64_t i = 0;
  while (i < count_ && entries_[i].key < key) ++i;
  return i;
}

const MSP_HashEntry *MSP_VKHashTable::entryFor(int32_t key) const {
  const int64_t i = find(key);
  return i < count_ && entries_[i].key == key ? &entries_[i] : nullptr;
}

// The result points into the array, so it is good only until the next insertion, which may shift
// the entries or move the whole block.
MSP_HashEntry *MSP_VKHashTable::entryMadeFor(int32_t key) {
  const int64_t i = find(key);
  if (i < count_ && entries_[i].key == key) return &entries_[i];
  if (block_ == nullptr && count_ + 1 >= kInlineEntries) {
    // The 128th entry: every entry moves to a block for good.
    MSP_MemBlock *block = MSP_MemBlockCreate(sizeof(MSP_HashEntry), count_ + 33, 128, "n/a", 0);
    if (block == nullptr) return nullptr;
    std::memcpy(MSP_MemBlockStorage(block), inline_,
                static_cast<size_t>(count_) * sizeof(MSP_HashEntry));
    block_ = block;
    entries_ = reinterpret_cast<MSP_HashEntry *>(MSP_MemBlockStorage(block_));
  }
  if (block_ != nullptr && count_ + 1 > block_->capacity) {
    // Asks for the shortfall plus 128 spare entries: with a full block the shortfall is 1, so the
    // request is 129.
    if (!MSP_MemBlockGrow(block_, count_ + 1 - block_->capacity + 128)) return nullptr;
    entries_ = reinterpret_cast<MSP_HashEntry *>(MSP_MemBlockStorage(block_));
  }
  std::memmove(&entries_[i + 1], &entries_[i],
               static_cast<size_t>(count_ - i) * sizeof(MSP_HashEntry));
  // After the shift this slot still holds the old neighbour's bytes, object pointer included.
  // Without the reset, setObject would release an object that the neighbour still owns.
  entries_[i] = MSP_HashEntry{};
  entries_[i].key = key;
  ++count_;
  return &entries_[i];
}

MSP_HashEntry *MSP_VKHashTable::setInt(int32_t key, int32_t value) {
  MSP_HashEntry *entry = entryMadeFor(key);
  if (entry != nullptr) entry->intValue = value;
  return entry;
}

MSP_HashEntry *MSP_VKHashTable::setBool(int32_t key, bool flag) {
  return setInt(key, flag ? 1 : 0);
}

void MSP_VKHashTable::setDouble(int32_t key, double value) {
  MSP_HashEntry *entry = entryMadeFor(key);
  if (entry != nullptr) entry->doubleValue = value;
}

void MSP_VKHashTable::setObject(int32_t key, VKObject *object) {
  MSP_HashEntry *entry = entryMadeFor(key);
  if (entry == nullptr) return;
  VKObject *old = entry->object;
  entry->object = object;
  if (entry->object != nullptr) entry->object->retain();
  if (old != nullptr) old->release();
}

void MSP_VKHashTable::setString(int32_t key, const char *text) {
  MSP_VKString *string = new MSP_VKString(text);
  setObject(key, string);
  // Drops the creating reference, leaving the table's own; if no entry could be made, this is what
  // frees the string.
  string->release();
}

void MSP_VKHashTable::setEntry(const MSP_HashEntry &entry) {
  VKObject *object = entry.object;
  // Retained first, so that passing one of this table's own entries works: its key is found,
  // nothing moves, and this retain cancels the release of the old object below.
  if (object != nullptr) object->retain();
  MSP_HashEntry *target = entryMadeFor(entry.key);
  if (target == nullptr) {
    if (object != nullptr) object->release();
    return;
  }
  VKObject *old = target->object;
  *target = entry;
  target->object = object;
  if (old != nullptr) old->release();
}

bool MSP_VKHashTable::has(int32_t key) const { return entryFor(key) != nullptr; }

int32_t MSP_VKHashTable::intValue(int32_t key, int32_t defaultValue) const {
  const MSP_HashEntry *entry = entryFor(key);
  // An entry made by another setter counts as present: after setDouble alone, this answers 0 and
  // not the default.
  return entry != nullptr ? entry->intValue : defaultValue;
}

bool MSP_VKHashTable::boolValue(int32_t key, bool defaultValue) const {
  const MSP_HashEntry *entry = entryFor(key);
  return entry != nullptr ? entry->intValue != 0 : defaultValue;
}

double MSP_VKHashTable::doubleValue(int32_t key, double defaultValue) const {
  const MSP_HashEntry *entry = entryFor(key);
  return entry != nullptr ? entry->doubleValue : defaultValue;
}

VKObject *MSP_VKHashTable::objectValue(int32_t key, VKObject *defaultValue) const {
  const MSP_HashEntry *entry = entryFor(key);
  return entry != nullptr ? entry->object : defaultValue;
}

const char *MSP_VKHashTable::stringValue(int32_t key, const char *defaultText) const {
  const MSP_HashEntry *entry = entryFor(key);
  // The cast gives null both for an entry without an object and for an object of another class, so
  // both fall back to the default.
  const auto *text = entry != nullptr ? dynamic_cast<const MSP_VKString *>(entry->object) : nullptr;
  return text != nullptr ? text->characters() : defaultText;
}

int32_t MSP_VKHashTable::keyAt(int64_t i) const {
  // A 0 can also be a real key, so callers should bound the position by count().
  return i >= 0 && i < count_ ? entries_[i].key : 0;
}

int32_t MSP_VKHashTable::intAt(int64_t i) const {
  return i >= 0 && i < count_ ? entries_[i].intValue : 0;
}

VKObject *MSP_VKHashTable::objectAt(int64_t i) const {
  return i >= 0 && i < count_ ? entries_[i].object : nullptr;
}

void MSP_VKHashTable::clear() {
  for (int64_t i = 0; i < count_; ++i) VKReleaseAndNull(&entries_[i].object);
  MSP_MemBlockFree(block_);
  block_ = nullptr;
  // The inline area may still hold copies of pointers from before the move to a block; a count of
  // 0 keeps them out of reach, and entryMadeFor wipes each slot before reuse.
  entries_ = inline_;
  count_ = 0;
}
