#pragma once

// A compact form of a finished segment list, for documents that keep many
// lists until they are written: each record is stored as its byte
// difference from the closest of the few records before it, which in a
// segment list (paragraph, character and text records in turn) leaves most
// bytes equal, and only the differing bytes are kept. Unpacking gives back
// every byte of every record.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"

// The packed form of the records (a byte VKData the caller owns), or null
// when it would not be smaller than the list itself or the list is null.
VKData *VKPackSegmentList(const VKData *list);

// The records again, in a new VKData of elementSize with room for exactly
// them and the given grow step (the caller owns it); null when the packed
// bytes are not a list of records of that size.
VKData *VKUnpackSegmentList(const VKData *packed, int64_t elementSize, int64_t growStep);
