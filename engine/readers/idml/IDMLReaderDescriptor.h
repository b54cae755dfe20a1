#pragma once

// The IDML reader's descriptor (engine/model/VKReaderDescriptor.h).

#include "engine/model/VKReaderDescriptor.h"

const VKReaderDescriptor &VKIDMLReaderDescriptor();
