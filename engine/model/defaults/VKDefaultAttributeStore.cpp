#include "engine/model/defaults/VKDefaultAttributeStore.h"

#include "engine/model/VKAttributeDictionary.h"

VKAttributeValue *VKSetNumberByName(VKBinaryDict *dictionary, int32_t kind, const char *name,
                                    double value) {
  const VKIDMLSchemaEntry *element = VKIDMLSchemaElement(kind);
  const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(element, name);
  if (entry == nullptr) return nullptr;
  if (entry->valueType == kVKIDMLValueReal || entry->valueType == kVKIDMLValueTextReal) {
    return VKSetAttributeByName(dictionary, element, name, &value);
  }
  if (value == 0) {
    // A style reference reads either an id or a string pointer; a zero word
    // of pointer size means "none" to both.
    const VKObject *none = nullptr;
    return VKSetAttributeByName(dictionary, element, name, &none);
  }
  const auto integer = static_cast<int32_t>(value);
  return VKSetAttributeByName(dictionary, element, name, &integer);
}
