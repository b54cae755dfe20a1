/*
 * Answers the constant region code 0, whatever the system's locale.
 */
#include "engine/pdf/file/stand_ins/VKPDFRegionStandIn.h"

int32_t VKApplicationRegionCode() { return 0; }
