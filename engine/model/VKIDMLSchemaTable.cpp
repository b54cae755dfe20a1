#include "engine/model/VKIDMLSchemaTable.h"

#include "engine/foundation/strings/VKCString.h"

int32_t VKIDMLSchemaKindCount(const VKIDMLSchemaTableRow *table) {
  if (table == nullptr) return 0;
  int32_t count = 0;
  while (table[count].kind != -1) ++count;
  return count;
}

const VKIDMLSchemaEntry *VKIDMLSchemaElement(int32_t kind) {
  // Counted once; initialising a function-local static is thread-safe.
  static const int32_t kindCount = VKIDMLSchemaKindCount(VKIDMLSchemaTable);
  if (kind <= 0 || kind > kindCount) return nullptr;
  return VKIDMLSchemaTable[kind - 1].entries;
}

const VKIDMLSchemaEntry *VKIDMLSchemaEntryByKey(const VKIDMLSchemaEntry *list, int32_t key) {
  if (list == nullptr) return nullptr;
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    if (entry->key == key) return entry;
  }
  return nullptr;
}

const char *VKIDMLSchemaName(int32_t kind, int32_t index) {
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
  if (list == nullptr || index < 0) return "";
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    if (entry->index == index) return entry->name;
  }
  return "";
}

const VKIDMLSchemaEntry *VKIDMLSchemaEntryByName(const VKIDMLSchemaEntry *list, const char *name) {
  if (list == nullptr || name == nullptr) return nullptr;
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    if (VKStrCompare(entry->name, name) == 0) return entry;
  }
  return nullptr;
}
