#pragma once

// Turns the graphic fields of a page item record (fill, stroke, corners,
// arrowheads, gradient, dashes, overprint) into attributes under the names of
// the full page-item attribute list, which every page-item element shares.

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKPageItem.h"

// The schema kind of the full page-item attribute list (headed Rectangle).
constexpr int32_t kVKPageItemAttributeKind = 204;

// Writes the item's graphic attributes and returns the dictionary written:
// null for a group; the item's own dictionary (borrowed), filled in place,
// when it has one; otherwise a new dictionary that the caller owns and that
// is not stored in the item. Values are written as they are, never compared
// with a default; a dash pattern is copied.
VKBinaryDict *VKWritePageItemAttributes(const VKPageItemRec *item);
