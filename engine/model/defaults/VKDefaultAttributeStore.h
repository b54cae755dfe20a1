#pragma once

// Storing default values into attribute dictionaries by IDML name.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKIDMLSchemaTable.h"

// Element kinds whose names the defaults use.
constexpr int32_t kVKTextDefaultKind = 101;
constexpr int32_t kVKFrameFittingOptionKind = 124;
constexpr int32_t kVKCellStyleKind = 143;
constexpr int32_t kVKTableStyleKind = 146;
constexpr int32_t kVKGraphicKind = 180;
constexpr int32_t kVKTableKind = 270;
constexpr int32_t kVKCellKind = 271;

// Stores a number under the element's attribute name, handed over as a
// double for real-valued entries and as a 32-bit integer for every other
// kind (booleans, enumerations, ids, stroke types); 0 also stands for "no
// style" in style references named by string. Null as VKSetAttributeByName.
VKAttributeValue *VKSetNumberByName(VKBinaryDict *dictionary, int32_t kind, const char *name,
                                    double value);
// The same for the schema entry of the attribute, looked up once by the
// caller; null for no entry.
VKAttributeValue *VKSetNumberForEntry(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entry,
                                      double value);
