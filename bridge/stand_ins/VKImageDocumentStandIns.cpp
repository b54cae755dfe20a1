/*
 * Both functions ignore their arguments, so the document stays unchanged.
 */
#include "bridge/stand_ins/VKImageDocumentStandIns.h"

int32_t VKBuildImageDocumentModel(vkReader::VKDocument *, int32_t) { return 0; }

int32_t VKReadSingleImageDocument(vkReader::VKDocument *) { return 0; }
