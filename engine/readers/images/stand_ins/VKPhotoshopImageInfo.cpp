/*
 * Answers -43 to every call and leaves the description unchanged.
 */
#include "engine/readers/images/stand_ins/VKPhotoshopImageInfo.h"

int32_t VKReadPhotoshopImageInfo(const char *, VKImageInfo *) { return -43; }
