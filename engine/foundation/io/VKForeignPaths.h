#pragma once

// Paths written for other systems, turned into POSIX paths in place.

#include "engine/foundation/strings/VKUniStr.h"

// A drive path ("C:\Docs\a.tif", at least 4 units) becomes "/C/Docs/a.tif";
// a network path (more than 2 units, starting with two backslashes) gets
// every backslash turned into "/". False, and nothing changed, otherwise.
bool VKUniStrWindowsToPOSIXPath(VKUniStr1024 *path);

// Reads a colon-separated HFS path. A full path ("Vol:dir:file", holding a
// colon but not starting with one) names a volume, mounted under /Volumes:
// "/Volumes/Vol/dir/file". A partial path (":dir:file", or a name without a
// colon) stays relative: "dir/file". Empty components are skipped, and a "/"
// inside a name becomes ":". False for an empty record or one that begins
// with "/"; true otherwise.
bool VKUniStrHFSToPOSIXPath(VKUniStr1024 *path);

// The display name of the startup volume, copied into a 1025-byte buffer.
// Linux mounts no volume by name at "/", so it is always empty.
void VKGetStartupVolumeName(char *name);
