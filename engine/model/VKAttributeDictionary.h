#pragma once

// Reading, copying and storing the values of attribute dictionaries
// (VKBinaryDicts of VKAttributes keyed by attribute id).

#include <cstdint>

#include "engine/foundation/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKIDMLSchemaTable.h"

// The value part of the attribute stored under attributeId, or null when the
// dictionary is null or holds no such id (number then stays untouched). When
// found, number (if given) receives the numeric value: the byte of a boolean,
// the integer of types 2 and 4, the first integer of a pair, the double of
// type 8, 0 for every other type.
VKAttributeValue *VKGetAttribute(const VKBinaryDict *dictionary, int32_t attributeId, double *number);

// Copies every attribute of source into *target (made when null), replacing
// attributes stored under the same ids. Strings and objects are shared, not
// duplicated.
void VKCopyAttributes(const VKBinaryDict *source, VKBinaryDict **target);

// Stores one value under the IDML attribute name of an element (its schema
// entry list) and returns the new attribute's value part; null when the
// dictionary is null or the element does not list the name. The attribute id
// is the entry's key, except that most generic keys store under a model id.
// value points at the value in the caller's form, chosen by the entry's value
// type:
//   boolean                  one byte; only 1 is true
//   16-bit kinds             int16_t
//   32-bit kinds, colours,
//     references, stroke
//     types, bullet, format  int32_t
//   reals (snapped to 0 and 100 as VKSnapPercent does), points  double, x then y
//   strings, font styles     VKString * (its text and tag are copied)
//   tab list                 VKData * of tab-stop records (copied)
//   dash pattern             VKDashes * (copied)
// A null value stores the attribute with no value (type 0) where a value is
// needed, as the attribute for "not set" where the value type allows one.
// The returned value lives as long as the dictionary holds the attribute.
VKAttributeValue *VKSetAttributeByName(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *element, const char *name,
                                       const void *value);
