/*
 * Finds the name for a table number and value by a linear search, relying on the -1 markers that
 * end both the table list and each table's rows.
 */
#include "engine/model/enumerations/VKEnumTables.h"

int32_t VKEnumTableCount(const VKEnumTable *tables) {
  int32_t count = 0;
  while (tables[count].number != -1) ++count;
  return count;
}

const char *VKEnumValueName(int32_t table, int32_t value) {
  if (table <= 0 || value < 0) return "";
  // Counted on the first lookup, once for every thread.
  static const int32_t tableCount = VKEnumTableCount(VKEnumTables);
  if (table - 1 >= tableCount) return "";
  for (const VKEnumValue *row = VKEnumTables[table - 1].values; row->value != -1; ++row) {
    if (row->value == value) return row->name;
  }
  return "";
}
