#pragma once

// The document's character attribute records, addressed by number. A long
// document registers a record for most runs, but the records hold few
// distinct sets of values: each set is kept once, and a record keeps only
// which set it holds and its own style id.

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

class VKPDFCharAttributeStore {
 public:
  int32_t count() const { return static_cast<int32_t>(slots_.size()); }
  // How many distinct sets of values the records hold.
  int32_t distinctCount() const { return static_cast<int32_t>(distinct_.size()); }

  // Appends the record under the next number, keeping its style id; the
  // number, or 0 when memory runs out.
  int32_t append(const VKPDFCharAttributes &record);

  // The whole record at index (its number - 1); index must lie in the list.
  VKPDFCharAttributes at(int32_t index) const;
  // The values of the record at index; the number and style id fields of
  // what it returns are not the record's (0).
  const VKPDFCharAttributes &values(int32_t index) const { return distinct_[slots_[index].values]; }
  // Which set of values the record at index holds: sets are numbered from
  // 0 in the order records first hold them.
  int32_t valuesIndex(int32_t index) const { return slots_[index].values; }
  int32_t styleId(int32_t index) const { return slots_[index].styleId; }
  void setStyleId(int32_t index, int32_t styleId);
  // The indices of the records whose style id was set, in the order it was
  // (appended with one, or changed after), so that a look-up that keeps the
  // styled records apart reads on from where it stopped instead of walking
  // the list. An index may be listed more than once, or once too often for a
  // record whose append failed: readers take each record's style as it is
  // now. A log that could not grow is emptied and its epoch counts on; the
  // readers then start again from the records themselves.
  const std::vector<int32_t> &styleChanges() const { return styleChanges_; }
  uint32_t styleChangesEpoch() const { return styleChangesEpoch_; }

 private:
  struct Slot {
    int32_t values;
    int32_t styleId;
  };
  // A deque: the sets stay where they are as more are added.
  std::deque<VKPDFCharAttributes> distinct_;
  std::vector<Slot> slots_;
  std::vector<int32_t> styleChanges_;
  uint32_t styleChangesEpoch_ = 0;
  void logStyleChange(int32_t index);
  // The positions in distinct_ of the sets by the hash of their values, in
  // an open-addressed table: a look-up for every record reads one slot and,
  // on a match, one set, where a node table reads a bucket, a node and a
  // vector strewn over the heap.
  struct HashSlot {
    uint64_t hash = 0;
    int32_t values = -1;  // -1: an empty slot
  };
  std::vector<HashSlot> byHash_;  // a power of two in size
  void placeHash(const HashSlot &slot);
};

// True when every field but the number and style id holds the same value;
// numbers compare by their bits (NaN matches NaN, 0 does not match -0).
bool VKPDFCharAttributesSameFields(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b);
