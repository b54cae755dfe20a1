#pragma once

// The PDF reader's descriptor (engine/model/VKReaderDescriptor.h) and its
// signature probe.

#include <cstdint>

#include "engine/model/VKReaderDescriptor.h"

// The version of the first "%PDF" header within the first 1024 bytes (x 100:
// 170 for "%PDF-1.7", 1 for a header without "-"); -1 without one.
int32_t VKRecognizePDF(VKInputStream *stream, int32_t requestedVersion);

const VKReaderDescriptor &VKPDFReaderDescriptor();
