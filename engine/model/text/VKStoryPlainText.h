#pragma once

// The plain text of a finished story with its text variables and automatic
// page numbers replaced by their values, and the value of one variable.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/text/VKStorySegment.h"

struct VKDocumentDataRec;
class VKHyperlinkSource;
class VKPageItem;
class VKStory;
class VKTextVariable;

namespace vkReader {
class VKDocument;
}

// Variable type codes (VariableType).
enum VKTextVariableType : int32_t {
  kVKVariableOutputDate = 51873,
  kVKVariableCustomText = 51875,
  kVKVariableFileName = 51878,
  kVKVariableLastPageNumber = 51880,
  kVKVariableChapterNumber = 51881,
  kVKVariableMatchParagraphStyle = 51882,
  kVKVariableModificationDate = 51883,
  kVKVariableCreationDate = 51884,
  kVKVariableMatchCharacterStyle = 51885,
  kVKVariableXrefPageNumber = 51893,
  kVKVariableXrefChapterNumber = 51894,
  kVKVariableLiveCaption = 51904,
};

// The live caption provider of the link name (#LinkInfoNameStr).
constexpr int32_t kVKCaptionProviderLinkName = 35940;

// A new string (the caller releases it), or null when the document has no
// such story, it is not written, or it has no text or no segments.
VKString *VKStoryPlainText(vkReader::VKDocument *reader, int32_t storyID);

// Appends the value of the variable or page number marked at position to
// output; true when something was appended.
bool VKAppendVariableText(VKDocumentDataRec *rec, VKStory *story, int32_t position, VKString *output,
                          const VKStorySegment *segment);

// A new string with the variable's value, or null for a null story or
// variable and for a live caption without a value.
VKString *VKTextVariableValue(VKDocumentDataRec *rec, VKStory *story, const VKTextVariable *variable,
                              int32_t position, const VKHyperlinkSource *source);

// The caption of the placed file that the frame at position overlaps.
VKString *VKLiveCaptionValue(VKDocumentDataRec *rec, VKStory *story, int32_t position, int32_t provider);

// The text frame whose part of the thread holds the position, or null.
VKPageItem *VKStoryFrameAtPosition(VKDocumentDataRec *rec, VKStory *story, int32_t position);
