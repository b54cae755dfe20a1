/*
 * Lets callers link and run while leaving the document unchanged.
 */
#include "engine/model/stand_ins/VKFontSetUp.h"

void VKCollectUsedFonts(vkReader::VKDocument *, uint32_t) {}
