#pragma once

// Bullets and numbering, column breaks and footnotes in a story's display
// text: the bullet or number at the start of each listed paragraph, the
// first column-break paragraph end turned into a form feed, footnote
// markers replaced by their numbers, and the footnote texts after a frame's
// text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
class VKPageItem;
struct VKBulletsRecord;
struct VKFootnoteOption;
struct VKStoryRec;

// Counters of the ten numbering levels and whether each has started. A
// level starts on its first numbered paragraph rather than when its counter
// leaves 0, so that a list starting at 0 counts 0, 1, 2 instead of staying
// at 0; "^1" to "^9" show nothing for a level above that has not started.
struct DVLevelCounters {
  std::array<int32_t, 10> value{};
  std::array<bool, 10> started{};
};

// 1 when a bullet or number was inserted. A paragraph is listed by the kind
// of its record alone: the flags of a record merged over an earlier one name
// the earlier record's fields, so a paragraph that switches its list on
// itself may lack the kind's flag.
int32_t DVInsertBulletsAndNumbers(vkReader::VKDocument *document, VKPageItem *item,
                                  VKStoryRec *story, ardix::platform::AttributedString &text);
// Expands a numbering or text-after template ("^#", "^t", "^1" ...) for the
// record's level.
std::u16string DVExpandNumberingTemplate(const VKBulletsRecord &record,
                                         std::string_view templateText,
                                         const DVLevelCounters &counters);
// The number in a numbering format code; empty for codes without a number.
std::u16string DVFormatListNumber(int32_t number, int32_t format);

// 1 when a column break became a form feed.
int32_t DVConvertColumnBreak(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                             ardix::platform::AttributedString &text);

// 1 when a footnote marker was replaced by its number.
int32_t DVInsertFootnoteReferences(vkReader::VKDocument *document, VKPageItem *item,
                                   VKStoryRec *story, ardix::platform::AttributedString &text);
// The footnote number text with prefix, suffix and separator as the options
// show them for a reference (asReference) or for the footnote text.
std::string DVFormatFootnoteNumber(const VKFootnoteOption &options, int32_t number,
                                   bool asReference);
// 1 when footnote texts were appended after the frame's text.
int32_t DVAppendFootnoteTexts(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                              ardix::platform::AttributedString &text);
