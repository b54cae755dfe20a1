#pragma once

// The page items anchored in a story's text. An anchor box holds either one
// page item or a VKArray of them.

#include <functional>

class VKPageItem;
struct VKStoryRec;

// Calls visit with every page item anchored in the story, in anchor order.
void VKForEachAnchoredItem(const VKStoryRec *story, const std::function<void(VKPageItem *)> &visit);
