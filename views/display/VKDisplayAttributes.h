#pragma once

// Applying a display attribute record to a range of attributed text: the
// text system's own attributes that make it draw, and the "DV" keys that keep
// the model's values beside them.

#include "platform/text/AttributedString.h"
#include "views/display/DVTextAttributes.h"

struct VKStoryRec;

// Nothing when an argument is missing, the text is empty or the range ends
// past the text. A record point size of 0 is replaced in the record. The
// story, when given, receives the bullet, column-break, drop-cap and
// span-column flags.
void VKApplyDisplayAttributes(vkReader::VKDocument *document, DVTextAttributesRec *record,
                              ardix::platform::AttributedString *text,
                              ardix::platform::TextRange range, VKStoryRec *story);
