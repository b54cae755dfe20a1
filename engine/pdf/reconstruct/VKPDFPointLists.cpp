/*
 * Keeps one copy of each distinct point list by hashing the fields of its points and probing a
 * table of references. share() walks the slots from the place its hash gives, then either points
 * the path at an equal listed list or retains the path's own list and inserts it. When the table
 * fills, grow() drops the lists that only the table still holds. A listed list must not change in
 * place, since other paths may show it and its stored hash would no longer fit, so editors call
 * VKPDFOwnPathPoints first.
 */
#include "engine/pdf/reconstruct/VKPDFPointLists.h"

#include <cstring>
#include <new>

#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/numbers/VKHashMix.h"

namespace {

constexpr size_t kFirstTableSize = 1024;
constexpr int64_t kOwnedGrowStep = 16;

uint64_t bitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The fields of a point, padding left out, as 64-bit words.
template <typename Visit>
void visitPoint(const VKPathPoint &point, Visit visit) {
  // The casts to uint16_t keep a negative flag from spreading its sign over the kind: kind 2 with
  // flag 1 gives 0x20001.
  visit((static_cast<uint64_t>(static_cast<uint16_t>(point.kind)) << 16) |
        static_cast<uint16_t>(point.flag));
  for (const VKPoint *position : {&point.anchor, &point.leftDirection, &point.rightDirection}) {
    visit(bitsOf(position->x));
    visit(bitsOf(position->y));
  }
}

bool holdsPoints(const VKData *list) {
  return list != nullptr && list->bytes() != nullptr &&
         list->elementSize() == static_cast<int64_t>(sizeof(VKPathPoint)) && list->count() > 0;
}

const VKPathPoint *pointsOf(const VKData *list) {
  return reinterpret_cast<const VKPathPoint *>(list->bytes());
}

// One cheap step a word and one finish: every path of a page is hashed.
uint64_t hashOf(const VKData *list) {
  uint64_t hash = static_cast<uint64_t>(list->count());
  const VKPathPoint *points = pointsOf(list);
  for (int64_t index = 0; index < list->count(); ++index) {
    visitPoint(points[index], [&](uint64_t word) { hash = VKHashStep(hash, word); });
  }
  return VKHashFinish(hash);
}

// Equal fields, numbers by their bits.
bool samePoints(const VKData *a, const VKData *b) {
  if (a->count() != b->count()) return false;
  const VKPathPoint *first = pointsOf(a);
  const VKPathPoint *second = pointsOf(b);
  for (int64_t index = 0; index < a->count(); ++index) {
    // One word for kind and flag and six for the coordinates; a field added to visitPoint needs a
    // larger array.
    uint64_t words[7];
    int32_t count = 0;
    visitPoint(first[index], [&](uint64_t word) { words[count++] = word; });
    bool same = true;
    count = 0;
    visitPoint(second[index], [&](uint64_t word) { same = same && words[count++] == word; });
    if (!same) return false;
  }
  return true;
}

}  // namespace

void VKPDFPointListTable::share(VKPath *path) {
  if (path == nullptr || !holdsPoints(path->record.points.get())) return;
  VKData *list = path->record.points.get();
  const uint64_t hash = hashOf(list);
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    // The walk ends at an empty slot, which exists because at most half the slots are filled.
    for (size_t index = hash & mask; slots_[index].list != nullptr; index = (index + 1) & mask) {
      const Slot &slot = slots_[index];
      // The path already holds the listed list; going on would reach the insertion and list it
      // twice.
      if (slot.list == list) return;
      if (slot.hash == hash && samePoints(slot.list, list)) {
        path->record.points = VKRef<VKData>::retain(slot.list);
        return;
      }
    }
  }
  // With 1024 slots the 513th list makes the table grow, as 513 * 2 = 1026. An empty table grows
  // here too.
  if (static_cast<size_t>(used_ + 1) * 2 > slots_.size()) grow();
  // Growing found no memory: the path keeps its own list, unlisted.
  if (slots_.empty()) return;
  list->retain();
  insert(hash, list);
}

void VKPDFPointListTable::insert(uint64_t hash, VKData *list) {
  const size_t mask = slots_.size() - 1;
  size_t index = hash & mask;
  while (slots_[index].list != nullptr) index = (index + 1) & mask;
  // No check for room or for an equal list is made here; share() and grow() see to both before
  // they call.
  slots_[index] = Slot{hash, list};
  ++used_;
}

// Lists only the shapes still hold go (a list the table alone holds
// belongs to nothing now); the rest move to a table twice their number.
void VKPDFPointListTable::grow() {
  std::vector<Slot> kept;
  kept.reserve(static_cast<size_t>(used_));
  for (const Slot &slot : slots_) {
    if (slot.list == nullptr) continue;
    if (slot.list->retainCount() == 1) {
      slot.list->release();
    } else {
      kept.push_back(slot);
    }
  }
  // 255 kept lists still fit 1024 slots, while 512 need 4096, since 513 * 4 = 2052 is more than
  // 2048.
  size_t size = kFirstTableSize;
  while (size < (kept.size() + 1) * 4) size *= 2;
  std::vector<Slot> grown;
  try {
    grown.resize(size);
  } catch (const std::bad_alloc &) {
    // Without room the table stops listing; what it holds stays shared.
    for (const Slot &slot : kept) slot.list->release();
    slots_.clear();
    used_ = 0;
    return;
  }
  slots_.swap(grown);
  used_ = 0;
  // The table's references move along with the slots, so nothing is retained again.
  for (const Slot &slot : kept) insert(slot.hash, slot.list);
}

void VKPDFPointListTable::clear() {
  for (const Slot &slot : slots_) {
    if (slot.list != nullptr) slot.list->release();
  }
  slots_.clear();
  used_ = 0;
}

bool VKPDFOwnPathPoints(VKPath *path) {
  // The table's reference counts as well, so even the only path showing a listed list gets a copy.
  if (path == nullptr || !path->record.points || path->record.points->retainCount() <= 1)
    return true;
  const VKData *shared = path->record.points.get();
  auto own = VKRef<VKData>::adopt(
      new VKData(shared->elementSize(), shared->count(), 0, kOwnedGrowStep, false));
  if (own->bytes() == nullptr) return false;
  if (shared->length() > 0)
    std::memcpy(own->bytes(), shared->bytes(), static_cast<size_t>(shared->length()));
  path->record.points = own;
  return true;
}
