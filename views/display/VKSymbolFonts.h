#pragma once

// Symbol fonts (Wingdings, Webdings, Zapf Dingbats, Symbol): their text is
// stored in the font's own 8-bit codes and is moved to the Unicode values the
// installed fonts answer to.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"

namespace vkReader {
class VKDocument;
}
struct VKStoryRec;
struct DVCharacterBlock;

// The name of the document's font family with the id; empty when there is
// none.
std::string VKFontFamilyName(vkReader::VKDocument *document, int32_t fontID);

// Whether the family name is one of the symbol fonts (exact names).
bool VKIsSymbolFontName(std::string_view familyName);

// Sets the story's symbol-font bit when the block's font id names a symbol
// font family of the document.
void VKCheckSymbolFont(vkReader::VKDocument *document, VKStoryRec *story,
                       const DVCharacterBlock &block);

// Moves the characters 33 to 255 of runs whose "DVFontID" names a symbol
// font family to their Unicode values.
void VKRemapSymbolFontText(vkReader::VKDocument *document, ardix::platform::AttributedString &text);

// The Unicode value of a code of the font family (byFamily true), or, with
// byFamily false, first the character whose glyph in the font is the code;
// codes below 33 and above 255 come back unchanged; 0 when nothing is found.
uint32_t VKSymbolFontUnicode(const ardix::platform::Font *font, std::string_view familyName,
                             uint16_t code, bool byFamily);

// The highest character from U+FFFF down to U+0021 whose glyph in the font is
// the glyph; 0 when none. One reverse map per font face, made on first use.
uint32_t VKCharacterForGlyph(const ardix::platform::Font &font, uint32_t glyph);
