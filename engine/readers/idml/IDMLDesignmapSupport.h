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

// Enumeration tables of the model the readers name by number.
constexpr int32_t kCharacterAlignmentTable = 36;
constexpr int32_t kCharacterCountLocationTable = 37;
constexpr int32_t kNumberingStyleTable = 104;
constexpr int32_t kGridAlignmentTable = 112;
constexpr int32_t kGridViewTable = 114;
constexpr int32_t kUIColorTable = 134;
constexpr int32_t kLineAlignmentTable = 152;
constexpr int32_t kLinkInfoTable = 165;
constexpr int32_t kMojikumiSetTable = 166;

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
