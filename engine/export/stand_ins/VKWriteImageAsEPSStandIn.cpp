#include "engine/export/VKWriteImageAsEPS.h"

// The EPS writer is not part of this library yet: every image counts as one
// it cannot write, so callers fall back to the image's own format.
int32_t VKWriteImageAsEPS(VKFilePath *, VKData *) { return -3; }
