#include "engine/model/defaults/VKDefaultAttributeStore.h"

#include "engine/model/VKAttributeDictionary.h"

VKAttributeValue *VKSetNumberForEntry(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entry,
                                      double value) {
  if (entry == nullptr) return nullptr;
  if (entry->valueType == kVKIDMLValueReal || entry->valueType == kVKIDMLValueTextReal) {
    return VKSetAttributeForEntry(dictionary, entry, &value);
  }
  if (value == 0) {
    // A style reference reads either an id or a string pointer; a zero word
    // of pointer size means "none" to both.
    const VKObject *none = nullptr;
    return VKSetAttributeForEntry(dictionary, entry, &none);
  }
  const auto integer = static_cast<int32_t>(value);
  return VKSetAttributeForEntry(dictionary, entry, &integer);
}

VKAttributeValue *VKSetNumberByName(VKBinaryDict *dictionary, int32_t kind, const char *name,
                                    double value) {
  return VKSetNumberForEntry(dictionary, VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kind), name),
                             value);
}
