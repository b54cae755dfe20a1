/*
 * Maps 32-bit keys to typed entries kept in one block: first the entries in the order they were
 * stored, then, behind the room for capacity_ entries, an index of key and storage place pairs
 * sorted by key. Lookups go through findEntry, which also tells where a missing key belongs, so
 * that a new pair can be put there. Because the index starts at an offset set by capacity_, resize
 * has to move it along with each change of size. Entry pointers hold only until the block is
 * resized or entries are removed.
 */
#include "engine/foundation/containers/VKBinaryDict.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int64_t kDefaultCapacity = 64;
constexpr int64_t kDefaultGrowStep = 64;
// Key-index ranges at most this long are scanned instead of halved.
constexpr int64_t kLinearScanLength = 4;
// A large dictionary grows by a quarter of its entries when that is more
// than its grow step: a fixed step alone copies the block once per step, so
// filling a dictionary of n entries would cost time in n squared.
constexpr int64_t kGrowthDivisor = 4;

// Picks the member to compare by the first entry's type code alone, so the caller has to check
// first that both codes are equal. Doubles compare by ==: NaN differs from itself and 0.0 equals
// -0.0. For a code not listed here no value is looked at.
bool sameValue(const VKBinaryDictEntry &first, const VKBinaryDictEntry &second) {
  switch (first.typeCode) {
    case kVKValueTypeObject:
    case kVKValueTypeObjectAlternate:
      if (first.object == nullptr || second.object == nullptr) {
        return first.object == second.object;
      }
      return first.object->isEqual(second.object);
    case kVKValueTypeInt8:
      return first.value.int8 == second.value.int8;
    case kVKValueTypeInt16:
      return first.value.int16 == second.value.int16;
    case kVKValueTypeInt32:
      return first.value.int32 == second.value.int32;
    case kVKValueTypeDouble:
      return first.value.real == second.value.real;
    case kVKValueTypeInt64:
    case kVKValueTypeInt64Alternate:
      return first.value.int64 == second.value.int64;
    default:
      return true;
  }
}

}  // namespace

VKBinaryDict::VKBinaryDict() : VKBinaryDict(kDefaultCapacity, kDefaultGrowStep) {}

VKBinaryDict::VKBinaryDict(int64_t capacity, int64_t growStep)
    : firstCapacity_(capacity > 0 ? capacity : 1),
      growStep_(growStep > 0 ? growStep : kDefaultGrowStep) {
  setKind(kVKObjectKindBinaryDict);
}

VKBinaryDict::~VKBinaryDict() {
  removeAllObjects();
  std::free(block_);
}

// With a step of 64, a full block of 64 entries grows to 65 + 64 = 129, and one of 1000 to 1001 +
// 250 = 1251; the quarter takes over from 260 entries on. Without a block, the capacity given at
// construction is used.
bool VKBinaryDict::makeRoom() {
  if (count_ < capacity_) return true;
  int64_t capacity = 0;
  if (block_ == nullptr) {
    capacity = firstCapacity_;
  } else if (__builtin_add_overflow(count_ + 1, std::max(growStep_, count_ / kGrowthDivisor),
                                    &capacity)) {
    return false;
  }
  return resize(capacity);
}

bool VKBinaryDict::reserve(int64_t capacity) {
  if (capacity <= capacity_) return true;
  return resize(capacity);
}

bool VKBinaryDict::resize(int64_t capacity) {
  if (capacity < count_ || capacity < 1) return false;
  constexpr int64_t kPairBytes = sizeof(VKBinaryDictEntry) + sizeof(KeyIndexPair);
  const int64_t entryBytes = static_cast<int64_t>(sizeof(VKBinaryDictEntry));
  const size_t indexBytes = static_cast<size_t>(count_) * sizeof(KeyIndexPair);
  int64_t bytes = 0;
  if (__builtin_mul_overflow(capacity, kPairBytes, &bytes)) return false;
  if (capacity < capacity_) {
    // The key index moves down before the block shrinks under it.
    std::memmove(block_ + capacity * entryBytes, block_ + capacity_ * entryBytes, indexBytes);
    auto *shrunk = static_cast<uint8_t *>(std::realloc(block_, static_cast<size_t>(bytes)));
    if (shrunk != nullptr) {
      block_ = shrunk;
      capacity_ = capacity;
      return true;
    }
    // The old block stays: its key index goes back behind its room.
    std::memmove(block_ + capacity_ * entryBytes, block_ + capacity * entryBytes, indexBytes);
    return false;
  }
  // For the first block block_ is null, so realloc allocates and the move below covers 0 bytes.
  // block_ is replaced only on success, since a failed realloc leaves the old block valid.
  auto *grown = static_cast<uint8_t *>(std::realloc(block_, static_cast<size_t>(bytes)));
  if (grown == nullptr) return false;
  // The key index moves up behind the larger room for entries.
  std::memmove(grown + capacity * entryBytes, grown + capacity_ * entryBytes, indexBytes);
  block_ = grown;
  capacity_ = capacity;
  return true;
}

void VKBinaryDict::shrinkToFit() {
  if (block_ == nullptr || count_ == capacity_) return;
  if (count_ > 0) {
    resize(count_);
    return;
  }
  // Empty: the next store makes a block again.
  std::free(block_);
  block_ = nullptr;
  capacity_ = 0;
}

// Gives true only for a new key: false may mean a replaced value as well as a null object or no
// room.
bool VKBinaryDict::setObjectForKey(VKObject *object, int32_t key, int32_t typeCode, int32_t extra) {
  if (object == nullptr) return false;
  bool created = false;
  VKBinaryDictEntry *entry = entryForKeyCreating(key, &created);
  if (entry == nullptr) return false;
  VKObject *previous = entry->object;
  entry->object = object->retain();
  entry->extra = extra;
  entry->typeCode = typeCode;
  // Released only after the new object is retained and stored, so storing the same object again
  // cannot destroy it on the way.
  VKReleaseAndNull(&previous);
  return created;
}

VKBinaryDictEntry *VKBinaryDict::entryForKeyCreating(int32_t key, bool *created) {
  if (created != nullptr) *created = false;
  int64_t position = 0;
  if (VKBinaryDictEntry *entry = findEntry(key, &position)) return entry;

  const int64_t storageIndex = count();
  // Storage places are 32-bit in the index. makeRoom may move the block, so the addresses below
  // are taken after it; position is a number and stays right.
  if (storageIndex >= std::numeric_limits<int32_t>::max() || !makeRoom()) return nullptr;
  // With keys 10 and 30 stored, key 20 gets position 1 and storage place 2: the index then reads
  // 10, 20, 30 with places 0, 2, 1.
  KeyIndexPair *pair = pairs() + position;
  std::memmove(pair + 1, pair, static_cast<size_t>(count_ - position) * sizeof(KeyIndexPair));
  VKBinaryDictEntry *entry = entries() + storageIndex;
  std::memset(static_cast<void *>(entry), 0, sizeof(VKBinaryDictEntry));
  ++count_;
  pair->storageIndex = static_cast<int32_t>(storageIndex);
  pair->key = key;
  entry->key = key;
  if (created != nullptr) *created = true;
  return entry;
}

// Adds all the keys or none: the new pairs are first sorted past the counted part, so a repeated
// or known key can still return null with the entries unchanged, though the block may have grown.
// The new entries stand in the order of keys, zeroed apart from the key.
VKBinaryDictEntry *VKBinaryDict::appendNewEntries(const int32_t *keys, int64_t count) {
  if (keys == nullptr || count < 1) return nullptr;
  int64_t total = 0;
  if (__builtin_add_overflow(count_, count, &total) ||
      total > std::numeric_limits<int32_t>::max() || !reserve(total)) {
    return nullptr;
  }
  // The new pairs are sorted in the room past the index (a dictionary's
  // entries are few, so by insertion), then checked for repeats.
  KeyIndexPair *index = pairs();
  KeyIndexPair *added = index + count_;
  for (int64_t at = 0; at < count; ++at) {
    const KeyIndexPair pair{static_cast<int32_t>(count_ + at), keys[at]};
    int64_t place = at;
    while (place > 0 && added[place - 1].key > pair.key) {
      added[place] = added[place - 1];
      --place;
    }
    if (place > 0 && added[place - 1].key == pair.key) return nullptr;
    added[place] = pair;
  }
  if (count_ > 0) {
    // Merged from the back with the index, once no new key is found in it.
    std::vector<KeyIndexPair> sorted(added, added + count);
    for (const KeyIndexPair &pair : sorted) {
      if (findEntry(pair.key, nullptr) != nullptr) return nullptr;
    }
    int64_t old = count_ - 1;
    int64_t fresh = count - 1;
    // The copy is needed because the merge overwrites the places where the new pairs were sorted.
    // For 10, 30 and new 20, 40 it writes 40, 30, 20 from the back; 10 already stands right, so
    // the loop ends with the last new pair.
    for (int64_t to = total - 1; fresh >= 0; --to) {
      if (old >= 0 && index[old].key > sorted[static_cast<size_t>(fresh)].key) {
        index[to] = index[old--];
      } else {
        index[to] = sorted[static_cast<size_t>(fresh--)];
      }
    }
  }
  VKBinaryDictEntry *first = entries() + count_;
  std::memset(static_cast<void *>(first), 0,
              static_cast<size_t>(count) * sizeof(VKBinaryDictEntry));
  for (int64_t at = 0; at < count; ++at) first[at].key = keys[at];
  count_ = total;
  return first;
}

VKBinaryDictEntry *VKBinaryDict::findEntry(int32_t key, int64_t *position) const {
  if (count_ == 0) {
    if (position != nullptr) *position = 0;
    return nullptr;
  }
  const KeyIndexPair *index = pairs();
  // Keys are often added in ascending order: one past the last goes at the end.
  if (key > index[count_ - 1].key) {
    if (position != nullptr) *position = count_;
    return nullptr;
  }
  int64_t low = 0;
  int64_t high = count_;
  // The key's place stays within low ... high. For keys 0, 10 ... 90 and key 55, low becomes 5 and
  // high 7, and the scan stops at 6, where 55 would be inserted. low takes middle itself, as that
  // may be the match.
  while (high - low > kLinearScanLength) {
    const int64_t middle = low + ((high - low) >> 1);
    if (key < index[middle].key) {
      high = middle;
    } else {
      low = middle;
    }
  }
  while (low < high && index[low].key < key) ++low;
  if (position != nullptr) *position = low;
  if (low < high && index[low].key == key) return entries() + index[low].storageIndex;
  return nullptr;
}

VKObject *VKBinaryDict::objectForKey(int32_t key) const {
  const VKBinaryDictEntry *entry = findEntry(key, nullptr);
  return entry != nullptr ? entry->object : nullptr;
}

int32_t VKBinaryDict::indexOfObject(const VKObject *object) const {
  if (object == nullptr) return -1;
  const int64_t entryCount = count();
  for (int64_t index = 0; index < entryCount; ++index) {
    if (entries()[index].object == object) return static_cast<int32_t>(index);
  }
  return -1;
}

void VKBinaryDict::removeObject(VKObject *object) {
  const int32_t storageIndex = indexOfObject(object);
  if (storageIndex < 0) return;
  int64_t position = 0;
  if (findEntry(entries()[storageIndex].key, &position) == nullptr) return;
  KeyIndexPair *index = pairs();
  std::memmove(index + position, index + position + 1,
               static_cast<size_t>(count_ - position - 1) * sizeof(KeyIndexPair));
  VKBinaryDictEntry *entry = entries() + storageIndex;
  std::memmove(static_cast<void *>(entry), entry + 1,
               static_cast<size_t>(count_ - storageIndex - 1) * sizeof(VKBinaryDictEntry));
  --count_;
  // The entries behind the gap moved down by one, so their places in the index must follow: once
  // place 1 is gone, places 0 and 2 become 0 and 1.
  for (int64_t pair = 0; pair < count_; ++pair) {
    if (index[pair].storageIndex > storageIndex) --index[pair].storageIndex;
  }
}

void VKBinaryDict::removeObjectForKey(int32_t key) {
  const VKBinaryDictEntry *entry = findEntry(key, nullptr);
  if (entry != nullptr && entry->object != nullptr) removeObject(entry->object);
}

void VKBinaryDict::removeAllObjects() {
  const int64_t entryCount = count();
  for (int64_t index = 0; index < entryCount; ++index) {
    VKReleaseAndNull(&entries()[index].object);
  }
  count_ = 0;
}

bool VKBinaryDict::isEqual(const VKObject *other) const {
  if (other == nullptr) return false;
  if (other == this) return true;
  // The cast below is valid only after this check.
  if (!hasSameKind(other)) return false;
  return isEqualToDict(static_cast<const VKBinaryDict *>(other));
}

bool VKBinaryDict::isEqualToDict(const VKBinaryDict *other) const {
  if (other == nullptr || other->count() != count()) return false;
  const int64_t entryCount = count();
  for (int64_t index = 0; index < entryCount; ++index) {
    const VKBinaryDictEntry &first = entries()[index];
    const VKBinaryDictEntry &second = other->entries()[index];
    if (first.typeCode != second.typeCode || !sameValue(first, second)) return false;
  }
  return true;
}
