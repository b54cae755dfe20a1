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
// else whether removing the item left the path free.
bool VKFileRefDelete(const VKFileRef *reference);
// Empties the path and sets the word to 0.
void VKFileRefClear(VKFileRef *reference);
