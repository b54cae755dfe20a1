#pragma once

// The QuarkXPress reader's descriptor (engine/model/VKReaderDescriptor.h).

#include "engine/model/VKReaderDescriptor.h"

const VKReaderDescriptor &VKQuarkReaderDescriptor();
