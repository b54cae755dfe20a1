#pragma once

// File names and extensions of paths held in C strings and UTF-16 records.

#include "engine/foundation/strings/VKUniStr.h"

// False for an empty record; else whether an item exists at the path (a
// leading "file:" is dropped).
bool VKUniStrFileExists(const VKUniStr1024 *path);

// Replaces the path by its last component, without its extension when asked.
void VKUniStrFileName(VKUniStr1024 *path, bool removeExtension);

// Cuts the text at the last "." among its last 9 characters, never at its
// first character: "archive.tar.gz" gives "archive.tar", ".profile" and
// "name.longextension" stay whole.
void VKRemoveExtension(char *text);
// The same on a record's units.
void VKUniStrRemoveExtension(VKUniStr1024 *path);
