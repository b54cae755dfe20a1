#pragma once

// The page items anchored in a story's text. An anchor box holds either one
// page item or a VKArray of them.

#include <functional>

#include <cstdint>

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
