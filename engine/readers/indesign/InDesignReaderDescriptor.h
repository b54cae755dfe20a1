#pragma once

// The InDesign reader's descriptor (engine/model/VKReaderDescriptor.h).

#include "engine/model/VKReaderDescriptor.h"

const VKReaderDescriptor &VKInDesignReaderDescriptor();
