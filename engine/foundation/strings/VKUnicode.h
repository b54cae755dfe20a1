#pragma once

// Character-level UTF-8 and UTF-16 coding shared by the engine string and the
// fixed UTF-16 records.
//
// Decoding UTF-8 is lenient: a malformed sequence still gives a value (see
// VKDecodeUTF8Char) so that damaged text keeps its readable parts. Encoding is
// strict: surrogate values, 0xFFFF and values from 0x10FFFF up give no bytes.

#include <cstdint>

// Largest number of bytes VKEncodeUTF8Char writes before its terminating 0.
constexpr int kVKUTF8MaxCharLength = 4;

constexpr bool VKIsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool VKIsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool VKIsUTF8ContinuationByte(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Writes the UTF-8 bytes of codePoint and a 0 into destination (room for
// kVKUTF8MaxCharLength + 1 bytes); gives the number of bytes, 0 when the value
// has no encoding.
int VKEncodeUTF8Char(uint32_t codePoint, char *destination);

// Decodes the sequence that starts at text[*position] (a non-zero byte) and
// moves *position past it. The lead byte sets how many continuation bytes
// may follow: 0x80...0xDF one, 0xE0...0xEF two, 0xF0...0xF7 three,
// 0xF8...0xFB four, 0xFC...0xFD five, 0xFE and 0xFF any number. The first
// byte that is not a continuation byte ends a sequence early; the value read
// so far is given and that byte starts the next sequence. A stray
// continuation byte b starts a one-continuation sequence at b + 0x40.
uint32_t VKDecodeUTF8Char(const char *text, int64_t *position);

// Writes the UTF-16 units of value into units (room for 2) and gives their
// number: values from 0x10000 up become a high and a low surrogate.
int VKEncodeUTF16Char(uint32_t value, char16_t *units);

// Reads the character at units[*index] (with *index below count) and moves
// *index past it. A high surrogate followed by a low one gives the code point
// of the pair; any other unit, a lone surrogate included, gives itself.
uint32_t VKDecodeUTF16Char(const char16_t *units, int64_t count, int64_t *index);

// The length at which a text of more than limit bytes can be cut so that no
// character is split: limit, or less when text[limit] continues a character
// that starts before it. Continuation bytes that belong to no character are
// not valid UTF-8 and are cut at limit.
int64_t VKUTF8CutLength(const char *text, int64_t limit);

// The number of units of a text of more than limit units to keep so that no
// surrogate pair is split: limit, or limit - 1 when the pair straddles it.
int64_t VKUTF16CutLength(const char16_t *units, int64_t limit);
