#pragma once

// Glyph names and 8-bit text of QuarkXPress files. Pictures and the records
// of older projects keep text in Mac OS Roman, or in Windows-1252 in files of
// byte order "II"; fonts of pictures name their glyphs. The tables behind
// these look-ups are the ones the PDF reader and the platform already hold
// (the glyph list, Mac OS Roman, Windows-1252); nothing here keeps a copy.

#include <cstdint>

class VKString;

namespace vkReader {
class QuarkDocument;
class QuarkFileMgr;
class VKDocument;
}  // namespace vkReader

// 1 with up to four UTF-16 units (the rest 0) when the glyph name is known:
// the glyph list, then "uniXXXX" / "uXXXX" (a pair beyond U+FFFF), then the part
// before the first "." (a final "_" dropped) in the glyph list, then "MT" and
// a decimal number; 0 otherwise. The glyph list is the one the PDF reader
// names glyphs by (the Adobe Glyph List with ".notdef", ".null", "NULL" and
// the "_" ligatures), so both readers agree on every name. Names made of "g"
// and a number are not in it: they are glyph numbers of single fonts, whose
// characters no published list fixes, so such a glyph is matched by its code
// (or its place in the font) rather than by a guessed character.
int VKQuarkGlyphNameToUnicode(const char *name, uint16_t units[4]);
// The number of a name made of "gid", "cid" or "s" and digits; else 0.
int32_t VKQuarkGlyphNumberFromName(const char *name);
// 1 for the names of space-like glyphs.
int VKQuarkIsBlankGlyphName(const char *name);

// The Mac OS Roman byte of a UTF-16 unit: units below 255 unchanged; no
// Mac OS Roman character gives 0x7E ("~") from 256 on and 255 itself.
uint16_t VKMacRomanCodeForUnicode(uint16_t unit);
// The Mac OS Roman byte of the same character as a Windows-1252 byte 128 to
// 255; the bytes without one map to fixed stand-ins. Other bytes unchanged.
uint8_t VKWinAnsiToMacRoman(uint8_t byte);
// Unicode of a byte 128 to 255 of picture text in a file of the byte-order
// mark; 0 when the code stays as it is (below 128, above 255, 0xFFFD).
uint16_t VKQuarkPictByteToUnicode(uint16_t code, uint16_t byteOrder);

// A new string (count 1, never null) of 8-bit text from the file. Encoding 0
// means none is given ("XPRa" files then take Mac Japanese); with one, the
// platform converts the bytes; without one, or when that gives nothing, each
// byte maps through Mac OS Roman (Windows-1252 first in "II" files). With
// the document's script code this is the script-text decoder
// (decodeScriptText).
VKString *VKQuarkTextToString(const vkReader::QuarkDocument *document, const uint8_t *bytes,
                              int64_t length, uint32_t encoding);
// The same for the file manager (null before the file is open) and the
// document of a part that is not handed the whole QuarkXPress document.
VKString *VKQuarkTextToString(const vkReader::QuarkFileMgr *manager,
                              const vkReader::VKDocument *document, const uint8_t *bytes,
                              int64_t length, uint32_t encoding);
