/*
 * Both functions ignore their arguments and leave the record unchanged.
 */
#include "engine/model/stand_ins/VKNewDocumentDefaults.h"

void VKInitDocumentDefaults(VKDocumentDataRec *) {}

void VKCreateDefaultStylesAndSwatches(VKDocumentDataRec *, int32_t) {}
