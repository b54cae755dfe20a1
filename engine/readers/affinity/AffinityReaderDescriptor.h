#pragma once

// The Affinity Publisher reader's descriptor (engine/model/VKReaderDescriptor.h).

#include "engine/model/VKReaderDescriptor.h"

const VKReaderDescriptor &VKAffinityReaderDescriptor();
