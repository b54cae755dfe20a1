/*
 * Keeps settings in a vector sorted by key, with at most one entry per key. The setters go through
 * entryMadeFor, which inserts a missing key at its sorted place, and the getters by key through
 * entryFor, which never inserts. The table owns one reference to each object it holds, and the
 * setters and clear keep that count.
 */
#include "engine/readers/publisher/model/PubPropertyTable.h"

#include <algorithm>

#include "engine/foundation/strings/VKString.h"

namespace {

bool keyBelow(const PubProperty &entry, int32_t key) { return entry.key < key; }

}  // namespace

PubPropertyTable::~PubPropertyTable() { clear(); }

const PubProperty *PubPropertyTable::entryFor(int32_t key) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, keyBelow);
  // lower_bound gives the first key not below the one sought, so it must still be compared: with
  // keys 2, 5 and 9, a search for 7 stops at 9 and answers null.
  return at != entries_.end() && at->key == key ? &*at : nullptr;
}

PubProperty *PubPropertyTable::entryMadeFor(int32_t key) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), key, keyBelow);
  if (at == entries_.end() || at->key != key) {
    PubProperty entry;
    entry.key = key;
    // Inserting at the lower bound keeps the order that the binary search relies on. It may move
    // the other entries, so earlier entry pointers stop being valid.
    at = entries_.insert(at, entry);
  }
  return &*at;
}

// Changes only the integer; a double or object already under the key stays.
PubProperty *PubPropertyTable::setInt(int32_t key, int32_t value) {
  PubProperty *entry = entryMadeFor(key);
  if (entry != nullptr) entry->intValue = value;
  return entry;
}

PubProperty *PubPropertyTable::setBool(int32_t key, bool flag) { return setInt(key, flag ? 1 : 0); }

void PubPropertyTable::setDouble(int32_t key, double value) {
  PubProperty *entry = entryMadeFor(key);
  if (entry != nullptr) entry->doubleValue = value;
}

void PubPropertyTable::setObject(int32_t key, VKObject *object) {
  PubProperty *entry = entryMadeFor(key);
  if (entry == nullptr) return;
  VKObject *old = entry->object;
  entry->object = object;
  // The new object is retained before the old one is released, so setting the same object again
  // cannot destroy it.
  if (entry->object != nullptr) entry->object->retain();
  if (old != nullptr) old->release();
}

void PubPropertyTable::setString(int32_t key, const char *text) {
  VKString *string = new VKString(text);
  setObject(key, string);
  // Drops the creating reference, leaving the table's own.
  string->release();
}

void PubPropertyTable::setEntry(const PubProperty &entry) {
  VKObject *object = entry.object;
  // Retained first, since the entry may carry the very object that the target is about to release.
  if (object != nullptr) object->retain();
  PubProperty *target = entryMadeFor(entry.key);
  if (target == nullptr) {
    if (object != nullptr) object->release();
    return;
  }
  VKObject *old = target->object;
  *target = entry;
  target->object = object;
  if (old != nullptr) old->release();
}

bool PubPropertyTable::has(int32_t key) const { return entryFor(key) != nullptr; }

int32_t PubPropertyTable::intValue(int32_t key, int32_t defaultValue) const {
  const PubProperty *entry = entryFor(key);
  // The default stands in only for a missing key: an entry made by setDouble alone answers 0 here.
  return entry != nullptr ? entry->intValue : defaultValue;
}

bool PubPropertyTable::boolValue(int32_t key, bool defaultValue) const {
  const PubProperty *entry = entryFor(key);
  return entry != nullptr ? entry->intValue != 0 : defaultValue;
}

double PubPropertyTable::doubleValue(int32_t key, double defaultValue) const {
  const PubProperty *entry = entryFor(key);
  return entry != nullptr ? entry->doubleValue : defaultValue;
}

VKObject *PubPropertyTable::objectValue(int32_t key, VKObject *defaultValue) const {
  const PubProperty *entry = entryFor(key);
  return entry != nullptr ? entry->object : defaultValue;
}

const char *PubPropertyTable::stringValue(int32_t key, const char *defaultText) const {
  const PubProperty *entry = entryFor(key);
  // An object that is not a string gives the default text, as a missing key does.
  const auto *text = entry != nullptr ? dynamic_cast<const VKString *>(entry->object) : nullptr;
  return text != nullptr ? text->cString() : defaultText;
}

int32_t PubPropertyTable::keyAt(int64_t i) const {
  return i >= 0 && i < count() ? entries_[static_cast<size_t>(i)].key : 0;
}

int32_t PubPropertyTable::intAt(int64_t i) const {
  return i >= 0 && i < count() ? entries_[static_cast<size_t>(i)].intValue : 0;
}

VKObject *PubPropertyTable::objectAt(int64_t i) const {
  return i >= 0 && i < count() ? entries_[static_cast<size_t>(i)].object : nullptr;
}

void PubPropertyTable::clear() {
  // Entries hold plain pointers, so emptying the vector alone would not release their objects.
  for (PubProperty &entry : entries_) VKReleaseAndNull(&entry.object);
  entries_.clear();
}
