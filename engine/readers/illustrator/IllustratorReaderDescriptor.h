#pragma once

// The Illustrator reader's descriptor (engine/model/VKReaderDescriptor.h)
// and its signature probe.

#include <cstdint>

#include "engine/model/VKReaderDescriptor.h"

// 0 for a file that starts with a PDF header, else -1.
int32_t VKRecognizeIllustrator(VKInputStream *stream, int32_t requestedVersion);

const VKReaderDescriptor &VKIllustratorReaderDescriptor();
