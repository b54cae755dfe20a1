#pragma once

// The page items anchored in a story's text. An anchor box holds either one
// page item or a VKArray of them.

#include <cstdint>
#include <functional>
#include <unordered_map>

class VKAnchorBox;
class VKPageItem;
struct VKStoryRec;

// Calls visit with every page item anchored in the story, in anchor order.
void VKForEachAnchoredItem(const VKStoryRec *story, const std::function<void(VKPageItem *)> &visit);

// The anchor box of the items anchored at a text position: the box that
// gives the position, else the box keyed by the position itself, else the
// box that an anchored-items marker (kind 1) at the position names. Null
// when there is none.
const VKAnchorBox *VKAnchorBoxAt(const VKStoryRec *story, int32_t position);

// The anchor boxes of a story by text position for callers that ask about
// many positions: the answers of VKAnchorBoxAt, each without a walk over
// the story's boxes and markers. It reflects the story when it was made.
class VKAnchorBoxIndex {
 public:
  explicit VKAnchorBoxIndex(const VKStoryRec *story);
  const VKAnchorBox *at(int32_t position) const;

 private:
  static const VKAnchorBox *find(const std::unordered_map<int32_t, const VKAnchorBox *> &map,
                                 int32_t key);

  // The first box giving each position, the first box with each id, and
  // the box the first anchored-items marker at each position names.
  std::unordered_map<int32_t, const VKAnchorBox *> byPosition_;
  std::unordered_map<int32_t, const VKAnchorBox *> byID_;
  std::unordered_map<int32_t, const VKAnchorBox *> byMarker_;
};
