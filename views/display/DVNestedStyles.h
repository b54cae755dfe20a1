#pragma once

// Nested styles, drop caps and text shadows of the display text: the
// character styles of a paragraph style's nested styles over the leading
// stretches of each paragraph, counted by their delimiters; the drop-cap
// characters; and the drop shadow of the frame that shows the text.

#include <cstdint>
#include <string>

#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
class VKArray;
class VKPageItem;
struct VKStoryRec;

// A nested style's delimiter as its text gives it.
struct DVNestedDelimiter {
  enum Kind {
    literal,
    sentences,
    words,
    anyCharacter,
    letters,
    digits,
    tabs,
    anchoredMarker,
    dropCap,
    nonBreakingSpaces,
    code3,
    codes7And30,
    emSpaces,
    enSpace,
    code24,
    code25,
  };
  Kind kind = literal;
  std::u16string characters;  // the literal characters
  bool included = false;
  int32_t count = 1;
  bool valid = false;
};

// Parses a delimiter text: a caret code alone ("^w": count 1, included), or
// "(" (included) or another character, the delimiter, one separator and the
// count in digits at the end (held to 1 ... 999).
DVNestedDelimiter DVParseNestedDelimiter(std::string_view text);

// Applies the nested styles of the list over the paragraphs of the range;
// nothing for a null argument or an empty list. Whatever its delimiter, a
// nested style whose count is reached hands the text that follows in the
// paragraph to the next nested style of the list, as words and literal
// characters do; sentences and character classes do not skip to the next
// paragraph and count again with the same style, since that would leave the
// later nested styles of the paragraph unapplied. A paragraph end before the
// count starts the list over in the next paragraph.
void DVApplyNestedStyleList(vkReader::VKDocument *document, const VKArray *nestedStyles,
                            ardix::platform::AttributedString &text,
                            ardix::platform::TextRange range, VKStoryRec *story);
// The same with the list the range's "DVNestedStyleData" names: the
// paragraph's nested styles and drop caps over the range
// (VKApplyNestedStylesAndDropCaps).
void DVApplyNestedStyles(vkReader::VKDocument *document, ardix::platform::AttributedString &text,
                         ardix::platform::TextRange range, VKStoryRec *story);

// Gives the whole text the content shadow of the item, or its object shadow
// when it has no visible fill.
void DVApplyTextShadow(vkReader::VKDocument *document, VKPageItem *item,
                       ardix::platform::AttributedString &text);
