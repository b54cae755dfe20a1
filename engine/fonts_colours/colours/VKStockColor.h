#pragma once

// The stock colours are records of the document model; this path stays for
// the includers that still name it.
#include "engine/model/swatches/VKStockColor.h"
