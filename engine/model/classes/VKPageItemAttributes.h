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

// Words that tell apart what a dictionary is written from: equal words,
// equal dictionaries. Reals are held by their bits.
struct VKPageItemAttributeInputs {
  static constexpr int32_t kMostWords = 32;
  uint64_t words[kMostWords] = {};
  int32_t count = 0;

  // False once the words are full (the inputs are then unusable).
  bool add(uint64_t word);
  bool addReal(double value);
  bool operator==(const VKPageItemAttributeInputs &other) const;
  uint64_t hash() const;
};

// Every field of the item VKWritePageItemAttributes reads, added to inputs;
// false for an item with a dash pattern, which is written from its lengths.
bool VKAddPageItemAttributeInputs(const VKPageItemRec &item, VKPageItemAttributeInputs *inputs);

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
  // dictionary kept before, or keeps *held (retained) for later items. True
  // when *held is then a dictionary the table keeps.
  bool share(VKRef<VKBinaryDict> *held);
  // Releases every dictionary kept.
  void clear() {
    kept_.clear();
    written_.clear();
  }
  // How many distinct dictionaries are kept.
  int64_t count() const { return static_cast<int64_t>(kept_.size()); }

  // Items are written by the thousand from a few sets of inputs: the
  // dictionary share gave for inputs written before is taken as it is,
  // instead of writing an equal one and finding it again. Remembers the
  // kept dictionary *held for inputs.
  void remember(const VKPageItemAttributeInputs &inputs, const VKRef<VKBinaryDict> &held);
  // How many sets of inputs are remembered at most; later ones are not.
  static constexpr size_t kMostRemembered = 4096;
  // The dictionary remembered for inputs, while its contents are still the
  // ones it was remembered with; null otherwise.
  VKBinaryDict *remembered(const VKPageItemAttributeInputs &inputs) const;

 private:
  struct InputsHash {
    size_t operator()(const VKPageItemAttributeInputs &inputs) const {
      return static_cast<size_t>(inputs.hash());
    }
  };
  struct Written {
    VKRef<VKBinaryDict> dictionary;
    uint64_t contents = 0;  // the dictionary's hash when remembered
  };

  std::unordered_multimap<uint64_t, VKRef<VKBinaryDict>> kept_;
  std::unordered_map<VKPageItemAttributeInputs, Written, InputsHash> written_;
};
