#pragma once

// The format names links carry for file type codes, from the link
// file-type table (VKFileTypes.h).

#include <cstddef>
#include <cstdint>

// Copies the format name of a type code's first row ("TIFF", "JPEG", ...)
// into buffer (capacity bytes, terminated); 0 when the code has no name
// (the buffer then untouched), else 1.
int32_t VKFormatNameForFileType(uint32_t type, char *buffer, size_t capacity);
