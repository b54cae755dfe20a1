/*
 * Guards a dictionary lookup so that ids of 0 or less never reach it.
 */
#include "engine/model/VKLookupByID.h"

#include "engine/foundation/containers/VKBinaryDict.h"

VKObject *VKLookupByID(const VKBinaryDict *dictionary, int32_t objectID) {
  if (dictionary == nullptr || objectID <= 0) return nullptr;
  return dictionary->objectForKey(objectID);
}
