#pragma once

// The display-text passes that belong to the text services not built yet:
// inline items and tables.
//
// Stand-ins until those services are built: the passes change nothing, and
// the builder shows their markers as U+FEFF.

#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
struct VKStoryRec;
class VKPageItem;

// The story passes, in the order the display text runs them.
void VKApplyInlineItems(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                        ardix::platform::AttributedString &text);
void VKApplyTables(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                   ardix::platform::AttributedString &text);
