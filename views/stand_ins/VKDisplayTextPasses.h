#pragma once

// The display-text pass that belongs to a text service not built yet: the
// items anchored in text.
//
// Stand-in until that service is built: the pass changes nothing, and the
// builder shows the anchored items' markers as U+FEFF.

#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
struct VKStoryRec;
class VKPageItem;

void VKApplyInlineItems(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                        ardix::platform::AttributedString &text);
