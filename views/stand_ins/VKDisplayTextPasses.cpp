/*
 * An empty function body that leaves the attributed string untouched.
 */
#include "views/stand_ins/VKDisplayTextPasses.h"

void VKApplyInlineItems(vkReader::VKDocument *, VKPageItem *, VKStoryRec *, ardix::platform::AttributedString &) {}
