#pragma once

// Plain 0-terminated byte strings in fixed buffers.
//
// Capped functions write at most kVKCStringMaxLength bytes of text and then
// the terminating 0, so their destinations hold kVKCStringBufferSize bytes.
// The caps cut UTF-8 text between characters, never inside one: a name cut
// inside a character would end in a broken sequence, which the package
// writers would put out as text no XML reader accepts.
//
// Comparisons give 1 when the first argument sorts first, -1 when it sorts
// after and 0 when equal: the opposite sign of the C library's.

#include <cstdint>

constexpr int64_t kVKCStringMaxLength = 1024;
constexpr int64_t kVKCStringBufferSize = kVKCStringMaxLength + 1;

// 'a' ... 'z' taken as 'A' ... 'Z'; every other byte unchanged.
constexpr char VKToUpperASCII(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Bytes before the 0; 0 for null. The engine measures with VKStrLength64
// (texts may pass 2 GB); this 32-bit form is for callers of record sizes.
int32_t VKStrLen(const char *text);
int64_t VKStrLength64(const char *text);
// Copies source and its 0, without a cap.
void VKStrCopy(char *destination, const char *source);
// Copies up to kVKCStringMaxLength bytes of source and a 0.
void VKStrCopyMax(char *destination, const char *source);
// Appends source while the destination's text stays within
// kVKCStringMaxLength bytes; a destination already that long stays unchanged.
void VKStrCat(char *destination, const char *source);

// Byte by byte as unsigned values.
int VKStrCompare(const char *a, const char *b);
// As VKStrCompare with 'a' ... 'z' taken as 'A' ... 'Z' on both sides.
int VKStrCaseCompare(const char *a, const char *b);

// True when text starts with all of prefix; false for a null or empty prefix.
bool VKHasPrefix(const char *text, const char *prefix, bool ignoreCase);
// True for a non-empty text of digits, with '.', ',' and '-' anywhere but at
// the end.
bool VKIsNumberString(const char *text);

// False when the lengths differ; otherwise true for equal bytes, with
// ignoreCase 'a' ... 'z' taken as 'A' ... 'Z' on both sides.
bool VKBytesEqual(const char *a, const char *b, int64_t lengthA, int64_t lengthB, bool ignoreCase);
// VKBytesEqual over the two texts' lengths.
bool VKStrEqual(const char *a, const char *b, bool ignoreCase);
