/*
 * Stores a record in two parts: its field values go into a set shared with equal records, and its
 * style id goes into a small slot of its own. An append hashes the fields, probes the table for a
 * set with the same bits, adds a set if the probe finds none, and then pushes the slot. Hash and
 * comparison both draw on one field visitor, so they agree on which fields count. Reading a record
 * back joins set and slot and derives the number from the index.
 */
#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"

#include <cstring>
#include <new>

#include "engine/foundation/numbers/VKHashMix.h"

namespace {

// A field added to either record must join the comparison and the hash.
static_assert(sizeof(VKPDFPaint) == 96,
              "compare the new paint field in VKPDFCharAttributesSameFields");
static_assert(sizeof(VKPDFCharAttributes) == 240,
              "compare the new record field in VKPDFCharAttributesSameFields");

uint64_t bitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t pointerBits(const void *pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The casts to unsigned keep a negative low half from spreading its sign over the high half:
// pair(0, -1) gives 0x00000000FFFFFFFF.
uint64_t pair(int32_t high, int32_t low) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
}

// The fields of a record but its number and style id, each as 64 bits.
template <typename Visit>
void visitFields(const VKPDFCharAttributes &record, Visit visit) {
  const VKPDFPaint &paint = record.paint;
  // Built field by field, so padding bytes reach neither the hash nor the comparison. The 27
  // entries must fit the 32-element arrays in VKPDFCharAttributesSameFields.
  const uint64_t fields[] = {
      pointerBits(record.languageTag),
      pair(record.languageNumber, record.lineLargestFontWord),
      pointerBits(record.font),
      bitsOf(record.fontSize),
      bitsOf(record.textLeading),
      bitsOf(record.lineLargestSize),
      bitsOf(record.lineLargestCompanion),
      pointerBits(record.lineLargestFont),
      bitsOf(record.spaceWidth),
      bitsOf(record.wordSpacingPerSize),
      bitsOf(record.characterSpacingPerSize),
      bitsOf(record.tracking),
      bitsOf(record.baselineShift),
      bitsOf(record.horizontalScale),
      bitsOf(record.verticalScale),
      pair(paint.fillColorId, paint.fillColorSecondId),
      bitsOf(paint.fillTint),
      bitsOf(paint.fillAlpha),
      pair(paint.strokeColorId, paint.strokeColorSecondId),
      bitsOf(paint.strokeTint),
      bitsOf(paint.strokeWidth),
      bitsOf(paint.strokeAlpha),
      pair(paint.flags, paint.blendKind),
      bitsOf(paint.shadingAngle),
      bitsOf(paint.blendAngle),
      pointerBits(paint.gradientList),
      pair(record.attributeFlags, (record.renderMode << 8) | record.copiedByte),
  };
  for (const uint64_t field : fields) visit(field);
}

uint64_t hashOf(const VKPDFCharAttributes &record) {
  uint64_t key = 0;
  visitFields(record, [&](uint64_t field) { key = VKHashStep(key, field); });
  return VKHashFinish(key);
}

}  // namespace

bool VKPDFCharAttributesSameFields(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b) {
  uint64_t first[32];
  uint64_t second[32];
  int32_t count = 0;
  visitFields(a, [&](uint64_t field) { first[count++] = field; });
  count = 0;
  visitFields(b, [&](uint64_t field) { second[count++] = field; });
  return std::memcmp(first, second, count * sizeof(uint64_t)) == 0;
}

int32_t VKPDFCharAttributeStore::append(const VKPDFCharAttributes &record) {
  try {
    const uint64_t hash = hashOf(record);
    int32_t values = -1;
    if (!byHash_.empty()) {
      const size_t mask = byHash_.size() - 1;
      // A slot whose hash matches but whose fields differ is passed over, and the probe wraps from
      // the last slot to the first. With 64 slots, hash 130 starts at slot 2.
      for (size_t at = static_cast<size_t>(hash) & mask; byHash_[at].values >= 0;
           at = (at + 1) & mask) {
        const HashSlot &slot = byHash_[at];
        if (slot.hash == hash && VKPDFCharAttributesSameFields(distinct_[slot.values], record)) {
          values = slot.values;
          break;
        }
      }
    }
    if (values < 0) {
      // At most half the slots are used, so a probe soon meets an empty one.
      if (2 * (distinct_.size() + 1) > byHash_.size()) {
        // With 64 slots the 33rd set doubles the table to 128, since 2 * 33 exceeds 64. The mask
        // changes with the size, so the used slots are placed anew from their stored hashes.
        std::vector<HashSlot> old = std::move(byHash_);
        byHash_.assign(old.empty() ? 64 : 2 * old.size(), HashSlot{});
        for (const HashSlot &slot : old) {
          if (slot.values >= 0) placeHash(slot);
        }
      }
      VKPDFCharAttributes kept = record;
      // The set may serve many records, so it must not carry the number or style id of the first.
      kept.number = 0;
      kept.styleId = 0;
      distinct_.push_back(kept);
      values = static_cast<int32_t>(distinct_.size() - 1);
      placeHash(HashSlot{hash, values});
    }
    // Before the push, count() is the index the new record will get; after it, count() is the
    // record's number.
    if (record.styleId != 0) logStyleChange(count());
    slots_.push_back(Slot{values, record.styleId});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return count();
}

void VKPDFCharAttributeStore::setStyleId(int32_t index, int32_t styleId) {
  Slot &slot = slots_[index];
  if (slot.styleId == styleId) return;
  slot.styleId = styleId;
  logStyleChange(index);
}

void VKPDFCharAttributeStore::logStyleChange(int32_t index) {
  try {
    styleChanges_.push_back(index);
  } catch (const std::bad_alloc &) {
    // Clearing needs no memory, so a style change goes through even when logging it fails.
    styleChanges_.clear();
    ++styleChangesEpoch_;
  }
}

// Needs a table with at least one empty slot, or the loop would not end; append grows the table
// first. It does not look for an equal set.
void VKPDFCharAttributeStore::placeHash(const HashSlot &slot) {
  const size_t mask = byHash_.size() - 1;
  size_t at = static_cast<size_t>(slot.hash) & mask;
  while (byHash_[at].values >= 0) at = (at + 1) & mask;
  byHash_[at] = slot;
}

VKPDFCharAttributes VKPDFCharAttributeStore::at(int32_t index) const {
  VKPDFCharAttributes record = values(index);
  record.number = index + 1;
  record.styleId = slots_[index].styleId;
  return record;
}
