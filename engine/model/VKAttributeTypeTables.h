#pragma once

// The three process-wide attribute type tables: VKBinaryDicts keyed by
// attribute id whose objects are VKAttributeListItems. They tell a reader of
// numeric attribute streams which value type each id carries. Built once,
// on first use or by VKInitAttributeTypeTables, from whichever thread comes
// first, and read-only afterwards.

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttributeTypeRows.h"

// Builds the three tables once per process (each is otherwise built on its
// first use); later calls return at once.
void VKInitAttributeTypeTables();

// Builds one table from rows ended by a row whose id is 0, unless *table is
// already set.
void VKBuildAttributeTypeTable(VKBinaryDict **table, const VKAttributeTypeRow *firstRow);

// The tables, each built on its first use.
const VKBinaryDict *VKTextAttributeTypes();
const VKBinaryDict *VKGraphicAttributeTypes();
const VKBinaryDict *VKCellAttributeTypes();
