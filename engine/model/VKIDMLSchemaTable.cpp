#include "engine/model/VKIDMLSchemaTable.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKIDMLSchemaIndex.h"

int32_t VKIDMLSchemaKindCount(const VKIDMLSchemaTableRow *table) {
  if (table == nullptr) return 0;
  int32_t count = 0;
  while (table[count].kind != -1) ++count;
  return count;
}

namespace {

// Rows before the row whose kind is -1, counted once (initialising a
// function-local static is thread-safe).
int32_t tableKindCount() {
  static const int32_t count = VKIDMLSchemaKindCount(VKIDMLSchemaTable);
  return count;
}

}  // namespace

const VKIDMLSchemaEntry *VKIDMLSchemaElement(int32_t kind) {
  if (kind <= 0 || kind > tableKindCount()) return nullptr;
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

// The kind whose list starts at list, or 0 when list is not the start of one
// of the table's lists.
int32_t searchKindOfList(const VKIDMLSchemaEntry *list) {
  const int32_t kinds = tableKindCount();
  const std::less<const VKIDMLSchemaEntry *> before;
  const VKIDMLSchemaEntry *end = VKIDMLSchemaEntries + VKIDMLSchemaListStarts[kinds];
  if (before(list, VKIDMLSchemaEntries) || !before(list, end)) return 0;
  const auto offset = static_cast<uint16_t>(list - VKIDMLSchemaEntries);
  const uint16_t *found =
      std::lower_bound(VKIDMLSchemaListStarts, VKIDMLSchemaListStarts + kinds, offset);
  if (found == VKIDMLSchemaListStarts + kinds || *found != offset) return 0;
  return static_cast<int32_t>(found - VKIDMLSchemaListStarts) + 1;
}

// As searchKindOfList.
int32_t kindOfList(const VKIDMLSchemaEntry *list) {
  // Look-ups come in runs on one list, and the answer depends on the address
  // alone: each thread keeps its last one.
  thread_local const VKIDMLSchemaEntry *lastList = nullptr;
  thread_local int32_t lastKind = 0;
  if (list == lastList) return lastKind;
  lastKind = searchKindOfList(list);
  lastList = list;
  return lastKind;
}

// The first entry of the kind's list for which compare (negative, zero or
// positive as the entry orders before, with or after the value looked for)
// is zero, by a binary search of the kind's positions in order; null when
// none.
template <typename Compare>
const VKIDMLSchemaEntry *findInOrder(int32_t kind, const uint16_t *order, const uint16_t *starts,
                                     Compare compare) {
  const VKIDMLSchemaEntry *list = VKIDMLSchemaTable[kind - 1].entries;
  const uint16_t *first = order + starts[kind - 1];
  const uint16_t *last = order + starts[kind];
  const uint16_t *found = std::lower_bound(
      first, last, 0, [&](uint16_t position, int) { return compare(list[position]) < 0; });
  return found != last && compare(list[*found]) == 0 ? list + *found : nullptr;
}

}  // namespace

const VKIDMLSchemaEntry *VKIDMLSchemaEntryByKey(const VKIDMLSchemaEntry *list, int32_t key) {
  return VKIDMLSchemaKeyLookup(list).find(key);
}

VKIDMLSchemaKeyLookup::VKIDMLSchemaKeyLookup(const VKIDMLSchemaEntry *list)
    : list_(list), kind_(list != nullptr ? kindOfList(list) : 0) {}

const VKIDMLSchemaEntry *VKIDMLSchemaKeyLookup::find(int32_t key) const {
  if (list_ == nullptr) return nullptr;
  if (kind_ != 0) {
    return findInOrder(kind_, VKIDMLSchemaKeyOrder, VKIDMLSchemaKeyOrderStarts,
                       [key](const VKIDMLSchemaEntry &entry) {
                         return entry.key < key ? -1 : entry.key > key ? 1 : 0;
                       });
  }
  // A list that is not one of the table's: walk it.
  for (const VKIDMLSchemaEntry *entry = list_; entry->index != -1; ++entry) {
    if (entry->key == key) return entry;
  }
  return nullptr;
}

const VKIDMLSchemaEntry *VKIDMLSchemaEntryByName(const VKIDMLSchemaEntry *list, const char *name) {
  if (list == nullptr || name == nullptr) return nullptr;
  if (const int32_t kind = kindOfList(list); kind != 0) {
    return findInOrder(kind, VKIDMLSchemaNameOrder, VKIDMLSchemaNameOrderStarts,
                       [name](const VKIDMLSchemaEntry &entry) {
                         // The first bytes settle most steps of the search without a call;
                         // both orders compare bytes as unsigned, as strcmp does.
                         const auto first = static_cast<unsigned char>(entry.name[0]);
                         const auto wanted = static_cast<unsigned char>(name[0]);
                         if (first != wanted) return first < wanted ? -1 : 1;
                         return std::strcmp(entry.name, name);
                       });
  }
  // A list that is not one of the table's: walk it.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    if (VKStrCompare(entry->name, name) == 0) return entry;
  }
  return nullptr;
}
