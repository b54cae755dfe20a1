/*
 * Answers a fixed region code of 0, whatever the system's region.
 */
#include "engine/pdf/file/document/VKPDFRegionStandIn.h"

int32_t VKApplicationRegionCode() { return 0; }
