#pragma once

// Four-character file type codes of placed files: the link file-type table
// with its extensions and format names, and the lookups over it. The rows of
// document types come from the document type table (VKDocumentTypes.h), the
// rest are placed files only. Several rows share a code or an extension;
// every lookup takes the first match.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

class VKString;

// 0 for an empty path, a path without an extension (a "." within its last
// nine characters and not its name's first) or an extension not known.
uint32_t VKFileTypeFromPath(const char *path);
uint32_t VKFileTypeFromPathString(const char *path);
uint32_t VKFileTypeFromUniPath(const VKUniStr1024 *path);
// The extension with its dot, ASCII case ignored; 0 for empty text or none.
uint32_t VKFileTypeFromExtension(const char *extension);

// Size of the buffers of the two text lookups below, its zero included.
constexpr int kVKFileTypeTextSize = 64;
// 1 and the extension (with its dot) of the code's first row; 0 and an
// empty buffer when the code is not in the table.
int32_t VKExtensionForFileType(uint32_t type, char *buffer);
// 1 and the format name of the code's first row; 0 and an empty buffer.
int32_t VKFormatNameForFileType(uint32_t type, char *buffer);
// The code of the first row whose format name is the text byte for byte.
uint32_t VKFileTypeForFormatName(const VKString *name);

// The rows of the table, for tests and tools: the count, and row i (a row
// with code 0 and empty texts out of range).
struct VKLinkFileTypeRow {
  uint32_t type;
  const char *extension;
  const char *formatName;
};
int VKLinkFileTypeRowCount();
const VKLinkFileTypeRow &VKLinkFileTypeRowAt(int index);
