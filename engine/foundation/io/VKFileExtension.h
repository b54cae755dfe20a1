#pragma once

// The extension of a file name or path, lower-cased, for telling file types
// apart.

#include <cstdint>

// Room for the longest extension and its 0.
constexpr int64_t kVKFileExtensionBufferSize = 10;

// The lower-case extension of path with its '.', at most 9 bytes: the last
// '.' among the path's last 9 bytes, never at its first byte. The empty text
// when there is none, so a longer extension gives the empty text too.
void VKGetLowercaseExtension(const char *path, char *destination);
// The same over a 0-terminated UTF-16 path; each unit's low byte is written.
void VKGetLowercaseExtensionUni(const char16_t *path, char *destination);
