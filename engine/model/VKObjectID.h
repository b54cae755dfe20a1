#pragma once

// Object ids: signed 32-bit, unique within a document. Native readers keep
// the ids of their source and mark them used; every other object gets a fresh
// id from 4096 upward that skips the used ones.

#include <cstdint>

struct VKDocumentDataRec;
class VKData;

// The lowest and highest ids that VKMarkObjectIDUsed records.
constexpr int32_t kVKLowestMarkedObjectID = 4096;
constexpr int32_t kVKHighestMarkedObjectID = 0xF000;

// The next fresh id; never one of the ids marked used.
int32_t VKNextObjectID(VKDocumentDataRec *rec);
// Records a source id so that VKNextObjectID skips it. Ids outside
// kVKLowestMarkedObjectID ... kVKHighestMarkedObjectID are ignored.
void VKMarkObjectIDUsed(VKDocumentDataRec *rec, int32_t objectID);
// Appends an id to the caller's id list unless it is there already; makes the
// list on first use. An id of 0 or a null list address does nothing.
void VKAddUniqueID(VKDocumentDataRec *rec, VKData **list, int32_t objectID);
// Gives every built-in id slot, and the built-in assignment, a fresh id.
void VKAssignBuiltInObjectIDs(VKDocumentDataRec *rec);
