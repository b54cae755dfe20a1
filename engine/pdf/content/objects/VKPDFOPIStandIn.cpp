/*
 * Skips an inline OPI dictionary; one given by reference is left unread.
 */
#include "engine/pdf/content/objects/VKPDFOPIStandIn.h"

#include "engine/pdf/content/objects/VKPDFSkippers.h"

void VKPDFReadOPI(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  if (ref == nullptr) VKPDFSkipDictionary(context, 0);
}
