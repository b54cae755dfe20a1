#pragma once

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

// A reference to a file: a word that belongs to its users and a path.
struct VKFileRef {
  uint64_t word;
  VKUniStr1024 path;
};

// False for an empty path; else whether an item exists at it.
bool VKFileRefExists(const VKFileRef *reference);
// True for an empty path or when nothing is there (the disk is not touched);
// else whether removing the item left the path free. The foundation's
// service: the program's own removals go through the platform's file
// operations, which move a user's files to the trash rather than delete them.
bool VKFileRefDelete(const VKFileRef *reference);
// Empties the path and sets the word to 0.
void VKFileRefClear(VKFileRef *reference);
