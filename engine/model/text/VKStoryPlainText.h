#pragma once

// The plain text of a finished story with its text variables and automatic
// page numbers replaced by their values, and the value of one variable.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/text/VKStorySegment.h"

struct VKDocumentDataRec;
class VKHyperlinkSource;
class VKPageItem;
class VKStory;
class VKTextVariable;

namespace vkReader {
class VKDocument;
}

// A new string (the caller releases it), or null when the document has no
// such story, it is not written, or it has no text or no segments.
VKString *VKStoryPlainText(vkReader::VKDocument *reader, int32_t storyID);

// Appends the value of the variable or page number marked at position to
// output; true when something was appended.
bool VKAppendVariableText(VKDocumentDataRec *rec, VKStory *story, int32_t position,
                          VKString *output, const VKStorySegment *segment);

// A new string with the variable's value, or null for a null story or
// variable and for a live caption without a value.
VKString *VKTextVariableValue(VKDocumentDataRec *rec, VKStory *story,
                              const VKTextVariable *variable, int32_t position,
                              const VKHyperlinkSource *source);

// The caption of the placed file that the frame at position overlaps.
VKString *VKLiveCaptionValue(VKDocumentDataRec *rec, VKStory *story, int32_t position,
                             int32_t provider);

// The text frame whose part of the thread holds the position, or null.
VKPageItem *VKStoryFrameAtPosition(VKDocumentDataRec *rec, VKStory *story, int32_t position);
