#include "engine/model/VKIDMLSchemaTable.h"

#include <string_view>
#include <unordered_map>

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

namespace {

// The entries of each element list of the table by name, the first of a
// repeated name winning as in a walk of the list. Attribute writers look up
// every attribute of every run and item by name, so a walk with string
// compares per look-up made their cost grow with the list's length.
using NameIndex = std::unordered_map<std::string_view, const VKIDMLSchemaEntry *>;

const std::unordered_map<const VKIDMLSchemaEntry *, NameIndex> &tableNameIndexes() {
  // Built once; initialising a function-local static is thread-safe, and
  // the maps are only read afterwards.
  static const auto indexes = [] {
    std::unordered_map<const VKIDMLSchemaEntry *, NameIndex> built;
    for (const VKIDMLSchemaTableRow *row = VKIDMLSchemaTable; row->kind != -1; ++row) {
      if (row->entries == nullptr || built.count(row->entries) != 0) continue;
      NameIndex &names = built[row->entries];
      for (const VKIDMLSchemaEntry *entry = row->entries; entry->index != -1; ++entry) {
        names.emplace(entry->name != nullptr ? entry->name : "", entry);
      }
    }
    return built;
  }();
  return indexes;
}

}  // namespace

const VKIDMLSchemaEntry *VKIDMLSchemaEntryByName(const VKIDMLSchemaEntry *list, const char *name) {
  if (list == nullptr || name == nullptr) return nullptr;
  const auto &indexes = tableNameIndexes();
  if (const auto names = indexes.find(list); names != indexes.end()) {
    const auto found = names->second.find(std::string_view(name));
    return found != names->second.end() ? found->second : nullptr;
  }
  // A list that is not one of the table's: walk it.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    if (VKStrCompare(entry->name, name) == 0) return entry;
  }
  return nullptr;
}
