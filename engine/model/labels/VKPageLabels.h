#pragma once

// Turning page positions into the text a user sees: displayed page numbers
// with their section prefix and style, spread labels for messages, section
// markers, and the frame of a story that holds a text position.

#include <cstdint>

#include "engine/model/VKModelCodes.h"

struct VKDocumentDataRec;
class VKHyperlinkSource;
class VKPageItem;
class VKStory;

// Appends the text of number in a page number style to out (a C buffer of
// kVKCStringBufferSize bytes); unknown styles give the decimal text.
void VKAppendStyledNumber(int32_t number, int32_t style, char *out);

// The displayed number of absolute page n (1 for n <= 0): with the page's
// section its prefix (when included or forced) and numbering style, else the
// decimal number.
void VKFormatPageNumber(int32_t n, const VKPageItem *page, char *out, int32_t forcePrefix);

// Appends " on Spread #<index + 1>" (or "Master Spread") to text; without
// the " on " when text is empty.
void VKAppendSpreadLabel(int32_t spreadIndex, int32_t isMaster, char *text);

// The section marker of page n, or a single blank (VKSectionMarkerText).
void VKSectionPageLabel(const VKDocumentDataRec *rec, int32_t n, const VKPageItem *page, char *out);

// The frame of the story whose text range holds the position, else the
// story's first frame; null for a null story. Borrowed.
VKPageItem *VKStoryFrameForPosition(const VKStory *story, int32_t position);

// The page number of the frame that holds the destination anchor of a
// cross-reference source; 0 when it cannot be found.
int32_t VKPageNumberForTextAnchor(const VKDocumentDataRec *rec, const VKStory *story,
                                  const VKHyperlinkSource *source);
