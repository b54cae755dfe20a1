/*
 * Makes a page item's drawing state on demand and finds the items and behaviours that its record
 * lists for states and events. Stroke values set before a drawing state exists are kept in the
 * item and replayed when one is made, so setters and drawing may come in either order. The two
 * lookup functions work on the record alone: one reads it, the other adds missing lists as it
 * searches.
 */
#include "engine/model/classes/VKPageItem.h"

#include <atomic>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"

// self points into this very item, so a record copied elsewhere would still point here until self
// is set again.
VKPageItem::VKPageItem(VKDocumentDataRec *document) : document(document) { record.self = &record; }

// Documents hold items by the ten thousand: a field more moves them into the
// allocator's next size.
static_assert(sizeof(void *) != 8 || sizeof(VKPageItem) <= 760);

VKPageItem::~VKPageItem() = default;

namespace {

std::atomic<int64_t> drawingStatesMadeCount{0};

void applyScannedStroke(VKStrokeState &stroke, double weight, bool closedKind) {
  stroke.weight = weight;
  if (closedKind) {
    stroke.flags |= kVKStrokeClosedKind;
  } else {
    stroke.flags &= ~kVKStrokeClosedKind;
  }
}

}  // namespace

int64_t VKPageItem::drawingStatesMade() {
  return drawingStatesMadeCount.load(std::memory_order_relaxed);
}

void VKPageItem::makeDrawingState() const {
  drawing_ = std::make_unique<VKItemDrawingState>();
  // Relaxed order is enough, as the count stands alone and no other data is published through it.
  drawingStatesMadeCount.fetch_add(1, std::memory_order_relaxed);
  VKStrokeState &stroke = drawing_->appearance.stroke;
  stroke.miterLimit = keptMiterLimit_;
  // The kind, not the weight, tells whether a scan was kept, so a scanned weight of 0 is replayed
  // too.
  if (keptStrokeKind_ != 0) applyScannedStroke(stroke, keptStrokeWeight_, keptStrokeKind_ > 0);
}

void VKPageItem::setStrokeMiterLimit(double miterLimit) {
  if (drawing_) drawing_->appearance.stroke.miterLimit = miterLimit;
  keptMiterLimit_ = miterLimit;
}

void VKPageItem::setScannedStroke(double weight, bool closedKind) {
  if (drawing_) applyScannedStroke(drawing_->appearance.stroke, weight, closedKind);
  keptStrokeWeight_ = weight;
  keptStrokeKind_ = closedKind ? 1 : -1;
}

VKArray *VKAppliedStateItems(const VKPageItemRec &record) {
  const VKArray *states = record.objectStates.get();
  const VKData *entries = record.rare.read().stateEntries.get();
  if (states == nullptr || states->count() == 0 || entries == nullptr ||
      entries->elementSize() != static_cast<int64_t>(sizeof(VKObjectStateEntry)) ||
      entries->bytes() == nullptr)
    return nullptr;
  const int32_t active = record.rare.read().activeStateIndex;
  // With applied entries at 1 and 3, entry 3 is tried first; entry 1 gets its turn if the state
  // list lacks entry 3's stateID.
  for (int64_t at = entries->count() - 1; at >= 0; --at) {
    VKObjectStateEntry entry;
    std::memcpy(&entry, entries->bytes() + at * sizeof entry, sizeof entry);
    if (entry.applied == 0 && entry.stateIndex != active) continue;
    for (int64_t index = 0; index < states->count(); ++index) {
      const auto *state =
          dynamic_cast<const VKAppearanceHierarchyNodeData *>(states->objectAtIndex(index));
      if (state == nullptr || state->record.Self != entry.stateID) continue;
      // The first state found ends the search, even when its member is no VKArray and the result
      // is null.
      return dynamic_cast<VKArray *>(state->record.member.get());
    }
  }
  return nullptr;
}

VKArray *VKBehaviorsForEvent(VKPageItemRec *record, int32_t event) {
  if (!record->rare->behaviorLists)
    record->rare->behaviorLists = VKRef<VKArray>::adopt(new VKArray());
  VKArray *lists = record->rare->behaviorLists.get();
  for (int64_t index = 0; index < lists->count(); ++index) {
    auto *list = dynamic_cast<VKBehaviorList *>(lists->objectAtIndex(index));
    if (list != nullptr && list->record.event == event) {
      if (!list->record.behaviors) list->record.behaviors = VKRef<VKObject>::adopt(new VKArray());
      if (auto *behaviors = dynamic_cast<VKArray *>(list->record.behaviors.get())) return behaviors;
    }
  }
  auto made = VKRef<VKBehaviorList>::adopt(new VKBehaviorList());
  made->record.event = event;
  auto behaviors = VKRef<VKArray>::adopt(new VKArray());
  made->record.behaviors = VKRef<VKObject>::retain(behaviors.get());
  lists->addObject(made.get());
  // The pointer is borrowed: the local references end here, and the array lives on through the
  // record's behaviour lists.
  return behaviors.get();
}
