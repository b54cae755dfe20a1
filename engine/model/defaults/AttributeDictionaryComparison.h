/*
 * Walks two dictionaries side by side by index and gives up at the first difference, so true means
 * that every pair of entries passed.
 */
#pragma once

// Test helper: two attribute dictionaries hold the same attributes in the
// same order with equal values (strings by text, other objects by presence).

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"

// A null dictionary equals nothing, not even another null, while two empty ones are equal.
inline bool AttributeDictionariesEqual(const VKBinaryDict *first, const VKBinaryDict *second) {
  if (first == nullptr || second == nullptr || first->count() != second->count()) return false;
  for (int64_t index = 0; index < first->count(); ++index) {
    if (first->keyAtIndex(index) != second->keyAtIndex(index)) return false;
    // An entry that is missing or is no VKAttribute makes the result false, even when both sides
    // have the same one.
    const auto *a = dynamic_cast<const VKAttribute *>(first->objectAtIndex(index));
    const auto *b = dynamic_cast<const VKAttribute *>(second->objectAtIndex(index));
    if (a == nullptr || b == nullptr) return false;
    const VKAttributeValue &x = a->attributeValue;
    const VKAttributeValue &y = b->attributeValue;
    if (x.attributeId != y.attributeId || x.type != y.type) return false;
    // The type picks the comparison. Only the last branch looks at the second value, and it
    // compares stored bits without any tolerance for rounding.
    if (x.type == kVKAttributeTypeString) {
      const auto *textX = static_cast<const VKString *>(x.value.object);
      const auto *textY = static_cast<const VKString *>(y.value.object);
      if ((textX == nullptr) != (textY == nullptr)) return false;
      if (textX != nullptr && !textX->isEqualToString(textY)) return false;
    } else if (x.type == kVKAttributeTypeObject) {
      if ((x.value.object == nullptr) != (y.value.object == nullptr)) return false;
    } else if (x.value.bits != y.value.bits || x.second.bits != y.second.bits) {
      return false;
    }
  }
  return true;
}
