#pragma once

// The generated layout of the schema table's entry lists and their lookup
// orders (VKIDMLSchemaTableData.cpp), read by the look-ups of
// VKIDMLSchemaTable.cpp. All lists lie in one array, so that a list's kind
// follows from where it starts; each kind has the positions of the first
// entry of each of its names, sorted by name, and of each of its keys,
// sorted by key, so that a look-up is a binary search with no index built
// at run time.

#include <cstdint>

#include "engine/model/VKIDMLSchemaTable.h"

// The lists of the kinds in table order, each ended by an entry whose index
// is -1.
extern const VKIDMLSchemaEntry VKIDMLSchemaEntries[];
// Kind k's list starts at VKIDMLSchemaEntries[VKIDMLSchemaListStarts[k - 1]];
// the last element is the array's length.
extern const uint16_t VKIDMLSchemaListStarts[];
// Kind k's name order is VKIDMLSchemaNameOrder[VKIDMLSchemaNameOrderStarts[k
// - 1]] up to VKIDMLSchemaNameOrderStarts[k]: positions within its list.
extern const uint16_t VKIDMLSchemaNameOrder[];
extern const uint16_t VKIDMLSchemaNameOrderStarts[];
// The same by key.
extern const uint16_t VKIDMLSchemaKeyOrder[];
extern const uint16_t VKIDMLSchemaKeyOrderStarts[];
