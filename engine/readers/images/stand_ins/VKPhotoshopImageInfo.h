#pragma once

// Stands in for the Photoshop reader's header probe of linked Photoshop
// files, which this build does not have yet.

#include <cstdint>

#include "engine/model/classes/VKImageInfo.h"

// 0 when the Photoshop file at the UTF-8 path was read into the
// description; -43 for an empty path, a missing file or a file that cannot
// be opened. Until the Photoshop reader exists every call answers -43.
int32_t VKReadPhotoshopImageInfo(const char *path, VKImageInfo *info);
