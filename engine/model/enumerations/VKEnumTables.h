#pragma once

// The IDML names of the model's enumerated settings: numbered tables of
// {value, name} rows. The IDML schema tables name, for each enumerated
// attribute, the table that holds its names; writers look names up by table
// and value, the IDML reader looks values up by name through the same lookup.

#include <cstdint>

#include "engine/model/enumerations/VKEnumTableNames.h"

struct VKEnumValue {
  int32_t value;  // -1 ends a table
  const char *name;
};

struct VKEnumTable {
  int32_t number;  // its position from 1; -1 ends the list
  const VKEnumValue *values;
};

constexpr int32_t kVKEnumTableCount = 286;

// The tables, numbered 1 to kVKEnumTableCount in order.
extern const VKEnumTable VKEnumTables[];

// Rows before the one numbered -1.
int32_t VKEnumTableCount(const VKEnumTable *tables);
// The name of the first row of table n with value v; "" for an unknown table
// or value, never null.
const char *VKEnumValueName(int32_t table, int32_t value);
