#pragma once

#include <cstdint>

class VKBinaryDict;
class VKObject;

// The object stored under a positive id (not retained); null for a null
// dictionary, an id of 0 or less, or an id that is not there.
VKObject *VKLookupByID(const VKBinaryDict *dictionary, int32_t objectID);
