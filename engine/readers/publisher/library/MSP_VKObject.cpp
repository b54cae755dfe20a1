/*
 * Gives classes without their own ordering a comparison that ignores its arguments.
 */
#include "engine/readers/publisher/library/MSP_VKObject.h"

int MSP_VKObject::compare(const MSP_VKObject *, int) const { return 0; }
