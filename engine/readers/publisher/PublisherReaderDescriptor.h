#pragma once

// The Publisher reader's descriptor (engine/model/VKReaderDescriptor.h) and
// its signature probe.

#include <cstdint>

#include "engine/model/VKReaderDescriptor.h"

// Why a Publisher file from before Publisher 2002 (Publisher 2000 and
// older) does not open.
inline constexpr const char *kVKOlderPublisherText =
    "Publisher 2000 files and older cannot be read; save them as Publisher 2002 or later";

// 0 for a compound document whose path ends in ".pub", else -1.
int32_t VKRecognizePublisher(VKInputStream *stream, int32_t requestedVersion);

const VKReaderDescriptor &VKPublisherReaderDescriptor();
