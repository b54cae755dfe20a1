#pragma once

// Turns the graphic fields of a page item record (fill, stroke, corners,
// arrowheads, gradient, dashes, overprint) into attributes under the names of
// the full page-item attribute list, which every page-item element shares.

#include <cstdint>
#include <unordered_map>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKPageItem.h"

// The schema kind of the full page-item attribute list (headed Rectangle).
constexpr int32_t kVKPageItemAttributeKind = 204;

// Writes the item's graphic attributes and returns the dictionary written:
// null for a group; the item's own dictionary (borrowed), filled in place,
// when it has one; otherwise a new dictionary that the caller owns and that
// is not stored in the item. Values are written as they are, never compared
// with a default; a dash pattern is copied. An item whose dictionary may be
// shared takes it through VKOwnAttributes first.
VKBinaryDict *VKWritePageItemAttributes(const VKPageItemRec *item);

// Keeps one of each distinct finished page-item attribute dictionary of a
// document, so that items with equal attributes (the rules of a table, the
// fills of one colour) hold one dictionary between them. Equal means the
// same entries in the same order, since output follows storage order: the
// same keys, entry types and extras, and attributes with the same ids,
// types, font types and value words, strings compared by text and tag, dash
// patterns and data by content. A dictionary holding anything but
// attributes is never shared. An item that later changes a shared
// dictionary takes it through VKOwnAttributes first.
class VKPageItemAttributeTable {
 public:
  // For a dictionary whose contents are final: replaces *held by an equal
  // dictionary kept before, or keeps *held (retained) for later items.
  void share(VKRef<VKBinaryDict> *held);
  // Releases every dictionary kept.
  void clear() { kept_.clear(); }
  // How many distinct dictionaries are kept.
  int64_t count() const { return static_cast<int64_t>(kept_.size()); }

 private:
  std::unordered_multimap<uint64_t, VKRef<VKBinaryDict>> kept_;
};
