#pragma once

// The Photoshop reader's descriptor (engine/model/VKReaderDescriptor.h) and
// its signature probe.

#include <cstdint>

#include "engine/model/VKReaderDescriptor.h"

// The file's version (VKPhotoshopFileVersion) for a file starting with
// "8BPS", else -1.
int32_t VKRecognizePhotoshop(VKInputStream *stream, int32_t requestedVersion);
// The version of a Photoshop file: the one its version resource names, or an
// estimate from the highest resource ids it holds; at least 1.
int32_t VKPhotoshopFileVersion(VKInputStream *stream);

const VKReaderDescriptor &VKPhotoshopReaderDescriptor();
