/*
 * Leaves the story, its markers and its document untouched, whatever it is given.
 */
#include "views/stand_ins/VKTextPainting.h"

void VKShiftStoryMarkers(vkReader::VKDocument *, VKStoryRec *, int32_t, int32_t) {}
