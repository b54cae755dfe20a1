#pragma once

// The display-text passes that belong to the text services not built yet:
// marker, variable and section texts, nested styles and drop caps, inline
// items, tables, bullets, column breaks, footnotes and text shadows.
//
// Stand-ins until those services are built: the text appenders append
// nothing (the caller then puts U+FEFF in the marker's place), the passes
// change nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
struct VKStoryRec;
struct VKTextLinkRec;
struct DVTextAttributesRec;
class VKPageItem;
class DVBoxView;
class DVTextView;

// Append the text a marker, a text variable or a section marker at the
// story position shows; false when nothing was appended.
bool VKAppendMarkerText(vkReader::VKDocument *document, VKStoryRec *story, int32_t position, std::u16string &text,
                        size_t builtLength);
bool VKAppendTextVariable(vkReader::VKDocument *document, VKStoryRec *story, int32_t position,
                          std::u16string &text, size_t builtLength);
bool VKAppendSectionMarker(vkReader::VKDocument *document, VKStoryRec *story, int32_t position,
                           std::u16string &text, size_t builtLength);

// A paragraph's nested styles and drop caps over its range.
void VKApplyNestedStylesAndDropCaps(vkReader::VKDocument *document, VKStoryRec *story,
                                    ardix::platform::AttributedString &text, ardix::platform::TextRange range,
                                    const DVTextAttributesRec &record);

// The story passes, in the order the display text runs them.
void VKApplyInlineItems(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                        ardix::platform::AttributedString &text);
void VKApplyTables(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                   ardix::platform::AttributedString &text);
void VKApplyBullets(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                    ardix::platform::AttributedString &text);
void VKApplyColumnBreaks(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                         ardix::platform::AttributedString &text);
void VKApplyFootnoteNumbers(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                            ardix::platform::AttributedString &text);
void VKApplyTextShadow(vkReader::VKDocument *document, VKPageItem *item, ardix::platform::AttributedString &text);
// The footnotes at a frame's end.
void VKApplyFrameFootnotes(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                           ardix::platform::AttributedString &text);
