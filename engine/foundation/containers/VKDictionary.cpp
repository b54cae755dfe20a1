/*
 * Keeps keys as one growing run of zero-terminated text, beside a table of entries that refer into
 * it by offset. Lookup and insertion share findKey: for a missing key it gives the position where
 * setKey then inserts, which keeps a sorted table sorted without a separate sort. setObjectForKey
 * builds on setKey and exchanges the object held. count_ bounds both the searches and the
 * destructor, so it must change together with the entry table.
 */
#include "engine/foundation/containers/VKDictionary.h"

#include <cstring>
#include <limits>

namespace {

constexpr int64_t kEntriesGrowStep = 64;
constexpr int64_t kKeyTextCapacity = 256;
constexpr int64_t kKeyTextGrowStep = 32;
// Sorted ranges at most this long are scanned instead of halved.
constexpr int64_t kLinearScanLength = 4;

}  // namespace

VKDictionary::VKDictionary(int64_t capacity, bool caseInsensitive, bool sorted)
    : entries_(VKRef<VKData>::adopt(
          new VKData(sizeof(VKDictionaryEntry), 0, capacity, kEntriesGrowStep, false))),
      keyText_(VKRef<VKData>::adopt(new VKData(1, 0, kKeyTextCapacity, kKeyTextGrowStep, false))),
      caseInsensitive_(caseInsensitive),
      sorted_(sorted) {
  setKind(kVKObjectKindDictionary);
}

VKDictionary::~VKDictionary() {
  // The entry table is sized in plain bytes, so the objects are released here, while entries_
  // still holds the buffer.
  for (int64_t position = 0; position < count_; ++position) {
    VKReleaseAndNull(&entries()[position].object);
  }
}

uint8_t VKDictionary::foldCase(uint8_t byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}

int VKDictionary::compareKey(const char *storedKey, const char *searchKey) const {
  const auto *stored = reinterpret_cast<const uint8_t *>(storedKey);
  const auto *search = reinterpret_cast<const uint8_t *>(searchKey);
  for (;; ++stored, ++search) {
    const uint8_t storedByte = caseInsensitive_ ? foldCase(*stored) : *stored;
    const uint8_t searchByte = caseInsensitive_ ? foldCase(*search) : *search;
    // A key that ends first is decided by its zero byte: stored "ab" against "abc" compares 0 with
    // 'c' and gives 0. These codes do not follow strcmp's signs.
    if (storedByte != searchByte) return storedByte < searchByte ? 0 : -1;
    if (storedByte == 0) return 1;
  }
}

const char *VKDictionary::keyAt(int64_t position) const {
  return reinterpret_cast<const char *>(keyText_->bytes()) + entries()[position].keyOffset;
}

int64_t VKDictionary::findKey(const char *key, bool *found) const {
  if (found != nullptr) *found = false;
  if (key == nullptr || count_ == 0) return 0;
  if (!sorted_) {
    for (int64_t position = 0; position < count_; ++position) {
      if (compareKey(keyAt(position), key) == 1) {
        if (found != nullptr) *found = true;
        return position;
      }
    }
    return count_;
  }

  int64_t low = 0;
  int64_t remaining = count_;
  // Entries before low sort before the key, and entries from low + remaining on sort after it.
  // With a, c, e, g, i and key f, the middle is 2 and e sorts first, so low becomes 2 with 3 left;
  // the scan passes e and stops at g, position 3.
  while (remaining > kLinearScanLength) {
    const int64_t half = remaining >> 1;
    const int64_t middle = low + half;
    const int comparison = compareKey(keyAt(middle), key);
    if (comparison == 1) {
      if (found != nullptr) *found = true;
      return middle;
    }
    if (comparison == -1) {
      remaining = half;
    } else {
      low = middle;
      remaining -= half;
    }
  }
  for (int64_t position = low; position < low + remaining; ++position) {
    const int comparison = compareKey(keyAt(position), key);
    if (comparison == 0) continue;
    if (comparison == 1 && found != nullptr) *found = true;
    return position;
  }
  return low + remaining;
}

int64_t VKDictionary::setKey(const char *key) {
  if (key == nullptr) return -1;
  bool found = false;
  const int64_t position = findKey(key, &found);
  if (found) return position;

  const int64_t keyOffset = keyText_->length();
  const int64_t keyLength = static_cast<int64_t>(std::strlen(key)) + 1;
  // Entries keep the offset in 32 bits; subtracting on the right tests the limit before anything
  // has grown.
  if (keyOffset > std::numeric_limits<int32_t>::max() - keyLength) return -1;
  auto *text = static_cast<char *>(keyText_->appendElements(keyLength, false));
  if (text == nullptr) return -1;
  auto *entry = static_cast<VKDictionaryEntry *>(entries_->insertElements(1, position, true));
  // The text was reserved first, so a failed insertion is undone by cutting the text back to its
  // old length.
  if (entry == nullptr) {
    keyText_->setCount(keyOffset);
    return -1;
  }
  std::memcpy(text, key, static_cast<size_t>(keyLength));
  entry->keyOffset = static_cast<int32_t>(keyOffset);
  ++count_;
  return position;
}

void VKDictionary::setObjectForKey(VKObject *object, const char *key, int32_t typeCode,
                                   int32_t extra) {
  const int64_t position = setKey(key);
  // With a null object the key has still been added, and an entry that already existed keeps its
  // object, extra and typeCode.
  if (position < 0 || object == nullptr) return;
  VKDictionaryEntry &entry = entries()[position];
  VKObject *previous = entry.object;
  // Retaining before the old object is released lets the same object be stored again without its
  // count touching 0.
  entry.object = object->retain();
  entry.extra = extra;
  entry.typeCode = typeCode;
  VKReleaseAndNull(&previous);
}

VKObject *VKDictionary::objectForKey(const char *key) {
  bool found = false;
  // A miss is remembered too, as the insertion position, or 0 for a null key. A null result can
  // also mean a key whose entry holds no object.
  lastLookupPosition_ = findKey(key, &found);
  return found ? entries()[lastLookupPosition_].object : nullptr;
}
