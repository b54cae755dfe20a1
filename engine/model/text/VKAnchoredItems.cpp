/*
 * Walks the page items anchored in a story and finds the anchor box that belongs to a text
 * position. VKAnchorBoxAt scans the story's lists on each call, while VKAnchorBoxIndex scans them
 * once into three maps. Both try a given position first, then an id, then a marker, and a change
 * to that order or to the handling of duplicates has to be made in both. List entries of another
 * class fail their cast and are passed over.
 */
#include "engine/model/text/VKAnchoredItems.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

// A null story or one without a box list visits nothing, and neither does a box whose item is
// neither a page item nor an array.
void VKForEachAnchoredItem(const VKStoryRec *story,
                           const std::function<void(VKPageItem *)> &visit) {
  const VKArray *anchors = story != nullptr ? story->inlineBoxes.get() : nullptr;
  for (int64_t index = 0; anchors != nullptr && index < anchors->count(); ++index) {
    const auto *anchor = dynamic_cast<const VKAnchorBox *>(anchors->objectAtIndex(index));
    VKObject *anchored = anchor != nullptr ? anchor->record.item.get() : nullptr;
    if (const auto *items = dynamic_cast<const VKArray *>(anchored)) {
      for (int64_t item = 0; item < items->count(); ++item) {
        if (auto *pageItem = dynamic_cast<VKPageItem *>(items->objectAtIndex(item)))
          visit(pageItem);
      }
    } else if (auto *pageItem = dynamic_cast<VKPageItem *>(anchored)) {
      visit(pageItem);
    }
  }
}

namespace {

constexpr int32_t kAnchoredItemsMarker = 1;

}  // namespace

const VKAnchorBox *VKAnchorBoxAt(const VKStoryRec *story, int32_t position) {
  const VKArray *anchors = story != nullptr ? story->inlineBoxes.get() : nullptr;
  if (anchors == nullptr) return nullptr;
  auto boxWithID = [&](int32_t id) -> const VKAnchorBox * {
    for (int64_t index = 0; index < anchors->count(); ++index) {
      const auto *anchor = dynamic_cast<const VKAnchorBox *>(anchors->objectAtIndex(index));
      if (anchor != nullptr && anchor->record.anchorID == id) return anchor;
    }
    return nullptr;
  };
  for (int64_t index = 0; index < anchors->count(); ++index) {
    const auto *anchor = dynamic_cast<const VKAnchorBox *>(anchors->objectAtIndex(index));
    if (anchor != nullptr && anchor->record.positionGiven &&
        anchor->record.textPosition == position)
      return anchor;
  }
  // This match ignores positionGiven: a box with id 3 that gives position 9 is found at 9 and,
  // unless another box gives position 3, at 3 as well.
  if (const VKAnchorBox *anchor = boxWithID(position)) return anchor;
  const VKArray *markers = story->textMarkers.get();
  for (int64_t index = 0; markers != nullptr && index < markers->count(); ++index) {
    const auto *marker = dynamic_cast<const VKTextMarker *>(markers->objectAtIndex(index));
    // A marker whose Self matches no box does not end the search; a later marker at the same
    // position can still supply one.
    if (marker != nullptr && marker->record.kind == kAnchoredItemsMarker &&
        marker->record.position == position)
      if (const VKAnchorBox *anchor = boxWithID(marker->record.Self)) return anchor;
  }
  return nullptr;
}

// The maps hold plain pointers, so the boxes must outlive the index.
VKAnchorBoxIndex::VKAnchorBoxIndex(const VKStoryRec *story) {
  const VKArray *anchors = story != nullptr ? story->inlineBoxes.get() : nullptr;
  if (anchors == nullptr) return;
  for (int64_t index = 0; index < anchors->count(); ++index) {
    const auto *anchor = dynamic_cast<const VKAnchorBox *>(anchors->objectAtIndex(index));
    if (anchor == nullptr) continue;
    // The emplace call leaves an existing entry alone, so the first box in list order wins, as it
    // does in the scan of VKAnchorBoxAt.
    if (anchor->record.positionGiven) byPosition_.emplace(anchor->record.textPosition, anchor);
    byID_.emplace(anchor->record.anchorID, anchor);
  }
  const VKArray *markers = story->textMarkers.get();
  for (int64_t index = 0; markers != nullptr && index < markers->count(); ++index) {
    const auto *marker = dynamic_cast<const VKTextMarker *>(markers->objectAtIndex(index));
    if (marker == nullptr || marker->record.kind != kAnchoredItemsMarker) continue;
    // A position counts as taken only once a marker there has led to a box. The lookup below needs
    // byID_ complete, so the boxes are indexed before the markers.
    if (byMarker_.count(marker->record.position) != 0) continue;
    if (const VKAnchorBox *anchor = find(byID_, marker->record.Self))
      byMarker_.emplace(marker->record.position, anchor);
  }
}

const VKAnchorBox *VKAnchorBoxIndex::find(
    const std::unordered_map<int32_t, const VKAnchorBox *> &map, int32_t key) {
  const auto found = map.find(key);
  return found != map.end() ? found->second : nullptr;
}

const VKAnchorBox *VKAnchorBoxIndex::at(int32_t position) const {
  if (const VKAnchorBox *anchor = find(byPosition_, position)) return anchor;
  if (const VKAnchorBox *anchor = find(byID_, position)) return anchor;
  return find(byMarker_, position);
}
