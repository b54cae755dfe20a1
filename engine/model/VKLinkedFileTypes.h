#pragma once

// File type codes of linked files and the format names links carry.

#include <cstddef>
#include <cstdint>

class VKString;

// The four-character type code of a path's extension ("TIFF" for ".tif");
// 0 for an unknown extension or a null path.
uint32_t VKFileTypeFromPathString(const VKString *path);

// Copies the format name of a type code ("TIFF", "JPEG", ...) into buffer
// (capacity bytes, terminated); 0 when the code has no name, else 1.
int32_t VKFormatNameForFileType(uint32_t type, char *buffer, size_t capacity);
