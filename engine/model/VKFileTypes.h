#pragma once

// Four-character file type codes of placed files, found from a path's
// extension.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

// 0 for an empty path, a path without an extension (a "." within its last
// nine characters and not its name's first) or an extension not known.
uint32_t VKFileTypeFromPathString(const char *path);
uint32_t VKFileTypeFromUniPath(const VKUniStr1024 *path);
