/*
 * Keeps a tree of components by reference counting and can put its levels in order. The
 * constructor creates the child array, addChild fills it, and sortChildren rearranges it by the
 * same order values that compare ranks two components by. The story, picture and table slots start
 * null, take one object each and hold it until the destructor releases it.
 */
#include "engine/readers/publisher/model/MSP_VKComponent.h"

#include <cstddef>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"

MSP_VKComponent::MSP_VKComponent() : children_(new VKArray()) {}

MSP_VKComponent::~MSP_VKComponent() {
  VKReleaseAndNull(&children_);
  VKReleaseAndNull(&story_);
  VKReleaseAndNull(&picture_);
  VKReleaseAndNull(&table_);
}

// An object that is not a component gives 0, the same answer as an equal order value.
int MSP_VKComponent::compare(const VKObject *other, int64_t) const {
  const auto *component = dynamic_cast<const MSP_VKComponent *>(other);
  if (component == nullptr) return 0;
  if (component->order_ < order_) return 1;
  if (component->order_ > order_) return -1;
  return 0;
}

void MSP_VKComponent::addChild(MSP_VKComponent *child) { children_->addObject(child); }

int32_t MSP_VKComponent::childCount() const { return static_cast<int32_t>(children_->count()); }

MSP_VKComponent *MSP_VKComponent::childAt(int64_t index) const {
  return static_cast<MSP_VKComponent *>(children_->objectAtIndex(index));
}

// An insertion sort into a side list. Ascending orders 2a, 1, 2b, 2c give 1, 2a, 2c, 2b: of equal
// children the first stays in front and each later one goes directly behind it.
void MSP_VKComponent::sortChildren(bool descending, bool recursive) {
  std::vector<MSP_VKComponent *> placed;
  const int64_t count = children_->count();
  placed.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    MSP_VKComponent *child = childAt(i);
    size_t at = 0;
    while (at < placed.size()) {
      const int32_t value = placed[at]->order_;
      const bool sortsBefore = descending ? value > child->order_ : value < child->order_;
      if (!sortsBefore) break;
      ++at;
    }
    if (at < placed.size() && placed[at]->order_ == child->order_) ++at;
    placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), child);
  }
  // The array keeps its references: each object is set back in its new place.
  for (MSP_VKComponent *child : placed) child->retain();
  // Overwriting slot by slot takes a child out of the array before its new slot is reached: when
  // [b, a] becomes [a, b], b leaves slot 0 first. The extra reference taken above keeps it alive
  // until then.
  for (size_t i = 0; i < placed.size(); ++i) {
    VKObject *previous = children_->replaceObjectAtIndex(placed[i], static_cast<int64_t>(i));
    if (previous != nullptr) previous->release();
  }
  for (MSP_VKComponent *child : placed) child->release();
  if (!recursive) return;
  for (MSP_VKComponent *child : placed) child->sortChildren(descending, true);
}

void MSP_VKComponent::setTextRange(const MSP_Range &range) {
  setTextRangeValues(range.start, range.length);
}

// A story that is already set ends the call before the range is touched, so a second call with
// resetRange changes nothing at all.
void MSP_VKComponent::setStory(VKObject *story, bool resetRange, int64_t textLength) {
  if (story_ != nullptr || story == nullptr) return;
  story_ = story;
  story_->retain();
  if (resetRange) setTextRangeValues(0, textLength);
}

void MSP_VKComponent::setPicture(VKObject *picture) {
  if (picture_ != nullptr || picture == nullptr) return;
  picture_ = picture;
  picture_->retain();
}

void MSP_VKComponent::setTable(MSP_VKTable *table) {
  if (table_ != nullptr || table == nullptr) return;
  table_ = table;
  table_->retain();
}
