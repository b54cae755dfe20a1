#pragma once

// Items anchored in text: each anchored-group marker of a story's display
// text becomes an inline attachment of the item's size that draws the
// item's own box view (and, for a text frame, its text) where the line puts
// it.

#include <cstdint>

#include "engine/foundation/geometry/VKCGRect.h"
#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
class VKPageItem;
struct VKStoryRec;

// 1 when an attachment was made. Each item of a group takes the marker at
// its own place (the group's position + its index).
int32_t DVInsertAnchoredAttachments(vkReader::VKDocument *document, VKPageItem *textFrame,
                                    VKStoryRec *story, ardix::platform::AttributedString &text);
// Replaces the marker at the display position with the item's attachment;
// 1 when made.
int32_t DVInsertItemAttachment(vkReader::VKDocument *document, VKPageItem *textFrame,
                               VKStoryRec *story, ardix::platform::AttributedString &text,
                               VKPageItem *item, int32_t displayPosition);

// The attachment's size: the item's visible bounds (or bounds) grown by the
// stroke weight and, with text wrap, by the wrap offsets; those of the
// item's parent when that is not the text frame's parent.
struct DVAttachmentExtent {
  double width = 0;
  double height = 0;
};
DVAttachmentExtent DVAttachmentSize(const VKPageItem *item, const VKPageItem *textFrame);

// An image of size (width, height) fitted to a width: 0.9 x width where it
// is wider, else as it is.
VKCGRect DVScaleImageSizeToWidth(double width, double height, double fitWidth);
