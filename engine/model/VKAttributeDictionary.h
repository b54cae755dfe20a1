#pragma once

// Reading, copying and storing the values of attribute dictionaries
// (VKBinaryDicts of VKAttributes keyed by attribute id).

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKIDMLSchemaTable.h"

// The value part of the attribute stored under attributeId, or null when the
// dictionary is null or holds no such id (number then stays untouched). When
// found, number (if given) receives the numeric value: the byte of a boolean,
// the integer of types 2 and 4, the first integer of a pair, the double of
// type 8, 0 for every other type.
VKAttributeValue *VKGetAttribute(const VKBinaryDict *dictionary, int32_t attributeId,
                                 double *number);

// Whether two dictionaries hold values with equal bytes in the same order
// (both null counts as equal): what a writer of the values writes from one
// it writes from the other. An attribute starts zeroed, so values made
// alike have every byte alike; a string or other object is the same object.
bool VKSameAttributeValues(const VKBinaryDict *first, const VKBinaryDict *second);
// A hash of the values a dictionary holds, in their order: dictionaries
// VKSameAttributeValues finds equal hash alike.
uint64_t VKAttributeValuesHash(const VKBinaryDict *dictionary);

// Copies every attribute of source into *target (made when null), replacing
// attributes stored under the same ids. Strings and objects are shared, not
// duplicated. The code that splits runs (the PDF text decorations) shares
// one dictionary between the pieces and copies it only when a piece changes
// it, through VKOwnAttributes below, which makes the same copy; so it does
// not call this directly.
void VKCopyAttributes(const VKBinaryDict *source, VKBinaryDict **target);

// Attribute dictionaries may be shared between holders (runs made from one
// attribute record, items with equal attributes). Before changing the
// dictionary *held, a holder takes it through this: when another holder
// also retains it, *held is replaced by an exact copy of its own (values,
// order and font types). Returns the dictionary to change; null for null.
VKBinaryDict *VKOwnAttributes(VKRef<VKBinaryDict> *held);

// Stores one value under the IDML attribute name of an element (its schema
// entry list) and returns the new attribute's value part; null when the
// dictionary is null or the element does not list the name. The attribute id
// is the entry's key, except that most generic keys store under a model id.
// The attribute is stored before its value is set, replacing one stored under
// the same id.
//
// value points at the value in the caller's form, chosen by the entry's value
// type:
//   boolean                          uint8_t; only 1 is true
//   short integers and enumerations  int16_t
//   integers, enumerations, colour
//     and object ids, stroke types,
//     bullet characters, formats     int32_t
//   reals                            double, snapped to 0 and 100 as
//                                    VKSnapPercent does
//   points                           double[2], x then y
//   strings, font styles, style
//     references by name             const VKString * (text and tag copied)
//   tab lists                        const VKData * of tab-stop records (copied)
//   dash patterns                    const VKDashes * (copied)
// Where a value is needed and value is null, the attribute stays without a
// value for output (type 0).
//
// The returned value lives as long as the dictionary holds the attribute;
// the caller may still adjust it.
VKAttributeValue *VKSetAttributeByName(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *element,
                                       const char *name, const void *value);
// The same for an entry already found (VKIDMLSchemaEntryByName's for its
// name), for a caller walking an element's list: no lookup by name.
VKAttributeValue *VKSetAttributeForEntry(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entry,
                                         const void *value);

// One attribute for VKSetAttributesForEntries: an entry (null for none) and
// a pointer to its value, as VKSetAttributeForEntry takes them.
struct VKAttributeSetting {
  const VKIDMLSchemaEntry *entry;
  const void *value;
};

// Stores the settings in turn, leaving the dictionary as one
// VKSetAttributeForEntry call per setting would (same entries, order and
// values; a later setting of an id replaces the earlier one's value where it
// stands; a null entry stores nothing), but makes the room for all of them
// at once: the writers make one dictionary per run and item. Returns how many
// settings were stored.
int64_t VKSetAttributesForEntries(VKBinaryDict *dictionary, const VKAttributeSetting *settings,
                                  int64_t count);
