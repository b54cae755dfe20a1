#include "engine/model/enumerations/VKEnumTables.h"

namespace {

// Counted on the first lookup. Two threads that count at once store the
// same number.
int32_t cachedTableCount = 0;

}  // namespace

int32_t VKEnumTableCount(const VKEnumTable *tables) {
  int32_t count = 0;
  while (tables[count].number != -1) ++count;
  return count;
}

const char *VKEnumValueName(int32_t table, int32_t value) {
  if (table <= 0 || value < 0) return "";
  if (cachedTableCount == 0) cachedTableCount = VKEnumTableCount(VKEnumTables);
  if (table - 1 >= cachedTableCount) return "";
  for (const VKEnumValue *row = VKEnumTables[table - 1].values; row->value != -1; ++row) {
    if (row->value == value) return row->name;
  }
  return "";
}
