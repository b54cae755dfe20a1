#pragma once

// Helpers the designmap.xml element readers share: containers made on first
// use, Properties values by name, enumerations by name list and by the
// schema's enumeration tables.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"

struct VKIDMLSchemaEntry;

namespace vkReader::designmap {

inline VKBinaryDict *madeDictionary(VKBinaryDict **slot) {
  if (*slot == nullptr) *slot = new VKBinaryDict();
  return *slot;
}

inline VKArray *madeArray(VKArray **slot) {
  if (*slot == nullptr) *slot = new VKArray();
  return *slot;
}

// text without a leading "$ID/".
std::string_view withoutIDPrefix(std::string_view text);
// The position of text (without "$ID/") in names; 0 when absent.
int32_t indexIn(std::string_view text, std::initializer_list<const char *> names);
// The entry list of the element kind named name; null when none.
const VKIDMLSchemaEntry *schemaEntriesNamed(const char *name);
// The value text of the first property named name in a Properties block,
// retained for the caller; null when absent or without a value.
VKString *propertyValue(VKBinaryDict *block, const char *name);

}  // namespace vkReader::designmap
