#pragma once

// Rewrites of the picture and hyperlink paths QuarkXPress stores as URL-like
// text: "file://" URLs, Windows drive paths behind a slash, cache-busting
// queries, and "localhost" URLs.

#include "engine/foundation/strings/VKUniStr.h"

// In place: drops a leading "file://" (and the "/" before a drive letter),
// then a trailing query "?1000=" of digits, "=" and "&", then the trailing
// question marks of a path whose extension has three or more characters
// after its dot (they count in it). An empty path stays as it is.
void VKQuarkCleanLinkPath(VKUniStr1024 *path);
// In place: "file://localhost/Disk/a" becomes "file:/Volumes/Disk/a"; any
// other path stays as it is.
void VKQuarkLocalhostPathToVolumesURL(VKUniStr1024 *path);
