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
template <typename Key>
using ListIndexes = std::unordered_map<const VKIDMLSchemaEntry *,
                                       std::unordered_map<Key, const VKIDMLSchemaEntry *>>;

// Every list of the table indexed by keyOf of its entries; the first entry
// of a key is the one a search from the list's start finds.
template <typename Key, typename KeyOf>
ListIndexes<Key> indexTableLists(KeyOf keyOf) {
  ListIndexes<Key> built;
  for (const VKIDMLSchemaTableRow *row = VKIDMLSchemaTable; row->kind != -1; ++row) {
    if (row->entries == nullptr || built.count(row->entries) != 0) continue;
    auto &index = built[row->entries];
    for (const VKIDMLSchemaEntry *entry = row->entries; entry->index != -1; ++entry)
      index.emplace(keyOf(entry), entry);
  }
  return built;
}

// Built once; initialising a function-local static is thread-safe, and the
// maps are only read afterwards.
const ListIndexes<std::string_view> &tableNameIndexes() {
  static const auto indexes = indexTableLists<std::string_view>([](const VKIDMLSchemaEntry *entry) {
    return std::string_view(entry->name != nullptr ? entry->name : "");
  });
  return indexes;
}

const ListIndexes<int32_t> &tableKeyIndexes() {
  static const auto indexes =
      indexTableLists<int32_t>([](const VKIDMLSchemaEntry *entry) { return entry->key; });
  return indexes;
}

}  // namespace

const VKIDMLSchemaEntry *VKIDMLSchemaEntryByKey(const VKIDMLSchemaEntry *list, int32_t key) {
  if (list == nullptr) return nullptr;
  const auto &indexes = tableKeyIndexes();
  if (const auto keys = indexes.find(list); keys != indexes.end()) {
    const auto found = keys->second.find(key);
    return found != keys->second.end() ? found->second : nullptr;
  }
  // A list that is not one of the table's: walk it.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    if (entry->key == key) return entry;
  }
  return nullptr;
}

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
