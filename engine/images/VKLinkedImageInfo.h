#pragma once

// Linked image files: opening them safely, reading their headers into the
// picture that links them, and the links' stored paths.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKImageInfo.h"

class VKInputStream;
class VKPageItem;
class VKString;
struct VKDocumentDataRec;
struct VKPicBoxRec;

// A stream on the file at the path (UTF-8, an optional "file:" in front)
// when it names a regular file (not a folder, FIFO or device) of at most
// VKLinkedFileSizeLimit bytes; null otherwise. Owned by the caller.
VKInputStream *VKOpenLinkedFile(const char *path);
// The bytes of such a file, opened without blocking and checked on the
// open file before anything is read; null otherwise. Owned by the caller.
VKData *VKReadLinkedFile(const char *path);

// Reads the header of the picture's linked file (its link path) into the
// picture's image description by the file type of the path, and sets the
// picture bounds to the image's size in points. With keepData the file's
// bytes become the picture's preview data, but only when a header reader
// accepted them (and never for PCX, PXR or TGA files). True when the header
// was read; false for an empty path, a file that is missing, not a regular
// file, over the size limit or of no kind the readers know, and when link
// probing is turned off (VKSetLinkProbingEnabled).
bool VKReadLinkedImageInfo(VKDocumentDataRec *rec, VKPicBoxRec *picture, bool keepData);

// The header reader of placed Photoshop files, which lives with the
// Photoshop reader: 0 when the file at the UTF-8 path was read into the
// description. Installed once, before the first reading; without one,
// placed Photoshop files give no header.
using VKPhotoshopHeaderReader = int32_t (*)(const char *path, VKImageInfo *info);
void VKSetPhotoshopHeaderReader(VKPhotoshopHeaderReader reader);

// Rewrites a stored picture path as a "file:/Volumes/" URL: colon-separated
// classic paths and Windows paths are turned into slash-separated ones;
// "file:/Volumes/Disk/a.tif" stays as it is.
void VKLinkPathToFileURL(VKString *path);

// After the picture's path and found flag were set: a new link for it, the
// picture's file size and date from the link, and the file decoded into
// the page item's picture. Nothing without a picture or a found file.
void VKSetPictureLinkInfo(VKDocumentDataRec *rec, VKPageItem *item);
