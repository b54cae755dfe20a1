/*
 * Maps text keys to retained objects through two stores that must agree: the entry array inherited
 * from ArrayBase, and one growing byte buffer that holds the terminated keys back to back. Lookups
 * by key end in findBytes, whose scan answers the entry count when nothing matches; setObject uses
 * that same answer as the place to append. Lookups lend their objects without retaining them.
 */
#include "engine/readers/publisher/library/MSP_VKDictionary.h"

#include <cstddef>
#include <cstring>

#include "engine/readers/publisher/library/MSP_CharacterTables.h"
#include "engine/readers/publisher/library/MSP_MemBlock.h"
#include "engine/readers/publisher/library/MSP_VKString.h"

MSP_VKDictionary::MSP_VKDictionary() {
  setup(sizeof(Entry), 0, 8);
  keyText_ = MSP_AllocBytes(0, 256);
}

MSP_VKDictionary::~MSP_VKDictionary() {
  for (int64_t i = 0; i < count(); ++i) {
    if (entries()[i].object != nullptr) entries()[i].object->release();
  }
  MSP_BytesFree(keyText_);
}

int64_t MSP_VKDictionary::findBytes(const char *key, int64_t keyLength, int *present) const {
  if (present != nullptr) *present = 0;
  if (key == nullptr || keyText_ == nullptr) return count();
  for (int64_t i = 0; i < count(); ++i) {
    const char *stored = reinterpret_cast<const char *>(keyText_) + entries()[i].keyOffset;
    if (MSP_BytesEqual(reinterpret_cast<const uint8_t *>(stored),
                       reinterpret_cast<const uint8_t *>(key), MSP_CStringLength(stored), keyLength,
                       false)) {
      if (present != nullptr) *present = 1;
      return i;
    }
  }
  return count();
}

int64_t MSP_VKDictionary::find(const char *key, int *present) const {
  return findBytes(key, MSP_CStringLength(key), present);
}

void MSP_VKDictionary::setObject(const char *key, VKObject *object) {
  if (key == nullptr || object == nullptr || keyText_ == nullptr) return;
  int present = 0;
  const int64_t i = find(key, &present);
  if (!present) {
    const int64_t keyLength = MSP_CStringLength(key);
    const int64_t offset = MSP_BytesCount(keyText_);
    uint8_t *text = MSP_BytesAppend(keyText_, keyLength + 1, false);
    if (text == nullptr) return;
    // The append may hand back another block, which is why entries keep offsets, not pointers:
    // after "ab" and then "cd", the keys start at 0 and 3.
    keyText_ = text;
    std::memcpy(keyText_ + offset, key, static_cast<size_t>(keyLength) + 1);
    if (insertGap(1, i) == nullptr) {
      // With no entry to refer to it, the new key text is cut off again, so both stores stay in
      // step.
      MSP_MemBlockSetCount(MSP_BytesOwner(keyText_), offset);
      return;
    }
    // The null object lets the shared code below treat a new key like a replacement, with nothing
    // old to release.
    entries()[i] = Entry{nullptr, offset};
  }
  // Retaining before releasing matters when the same object is stored again: its count never
  // touches zero in between.
  object->retain();
  VKObject *old = entries()[i].object;
  entries()[i].object = object;
  if (old != nullptr) old->release();
}

VKObject *MSP_VKDictionary::objectForKey(const char *key) const {
  int present = 0;
  const int64_t i = find(key, &present);
  return present ? entries()[i].object : nullptr;
}

VKObject *MSP_VKDictionary::objectForString(const MSP_VKString *key) const {
  if (key == nullptr) return nullptr;
  int present = 0;
  const int64_t i = findBytes(key->characters(), key->length(), &present);
  return present ? entries()[i].object : nullptr;
}

const char *MSP_VKDictionary::keyAt(int64_t i) const {
  if (i < 0 || i >= count() || keyText_ == nullptr) return nullptr;
  return reinterpret_cast<const char *>(keyText_) + entries()[i].keyOffset;
}

VKObject *MSP_VKDictionary::objectAt(int64_t i) const {
  if (i < 0 || i >= count()) return nullptr;
  return entries()[i].object;
}
