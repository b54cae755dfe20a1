#pragma once

// Linked image files: opening them safely and reading their headers into
// the picture that links them.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"

class VKInputStream;
struct VKDocumentDataRec;
struct VKPicBoxRec;

// A stream on the file at the path (UTF-8, an optional "file:" in front)
// when it names a regular file (not a folder, FIFO or device) of at most
// VKLinkedFileSizeLimit bytes; null otherwise. Owned by the caller.
VKInputStream *VKOpenLinkedFile(const char *path);
// The bytes of such a file; null otherwise. Owned by the caller.
VKData *VKReadLinkedFile(const char *path);

// Reads the header of the picture's linked file (its link path); the
// picture's image description takes its pixel size where it has none yet
// (its placement, resolution and colour space stay as placed). With
// keepData the file's bytes become the picture's image data (its preview)
// unless it already has some. Only a file whose header an image reader
// recognised is used: 0 then; -1 without a link path, for a file that does
// not open or is of no kind the readers know, and nothing is kept.
int32_t VKReadLinkedImageInfo(VKDocumentDataRec *rec, VKPicBoxRec *picture, bool keepData);
