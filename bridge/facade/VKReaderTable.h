#pragma once

// The readers of this build: one descriptor per input format
// (engine/model/VKReaderDescriptor.h), in the order recognition probes them.
// Recognition, reader creation, post-processing and the reading roads all
// read this table; a new format adds one row to it.

#include <cstdint>
#include <span>

#include "engine/model/VKReaderDescriptor.h"

std::span<const VKReaderDescriptor *const> VKReaderDescriptors();
// The descriptor that reads a document type; null for none.
const VKReaderDescriptor *VKReaderDescriptorFor(uint32_t documentType);
