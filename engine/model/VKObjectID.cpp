/*
 * Hands out document ids from a running counter and keeps id lists without duplicates in int32_t
 * arrays. Marking fills the record's used list, which VKNextObjectID checks its counter against,
 * so source ids must be marked before fresh ones are drawn: a later mark does not take back an id
 * already given.
 */
#include "engine/model/VKObjectID.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"

namespace {

constexpr int64_t kUsedIDsCapacity = 1024;
constexpr int64_t kUsedIDsGrowStep = 64;
constexpr int64_t kIDListCapacity = 32;
constexpr int64_t kIDListGrowStep = 32;

const int32_t *idsOf(const VKData *list) {
  return reinterpret_cast<const int32_t *>(list->bytes());
}

bool listContains(const VKData *list, int32_t objectID) {
  const int32_t *ids = idsOf(list);
  for (int64_t index = 0; index < list->count(); ++index) {
    if (ids[index] == objectID) return true;
  }
  return false;
}

void appendID(VKData *list, int32_t objectID) {
  auto *slot = static_cast<int32_t *>(list->appendElements(1, false));
  if (slot != nullptr) *slot = objectID;
}

}  // namespace

int32_t VKNextObjectID(VKDocumentDataRec *rec) {
  if (const VKData *used = rec->usedObjectIDs) {
    const int32_t *ids = idsOf(used);
    const int64_t count = used->count();
    // A match moves the candidate on and starts the scan again, so ids marked
    // in any order are all skipped.
    for (int64_t index = 0; index < count; ++index) {
      // With the counter at 4096 and the list 4097, 4096, the second entry moves it to 4097, the
      // new scan meets the first entry, and 4098 is returned.
      if (static_cast<uint32_t>(ids[index]) == rec->nextObjectID) {
        ++rec->nextObjectID;
        // The loop's own increment turns -1 into index 0.
        index = -1;
      }
    }
  }
  // The counter moves past the returned id, so the next call starts beyond it.
  return static_cast<int32_t>(rec->nextObjectID++);
}

void VKMarkObjectIDUsed(VKDocumentDataRec *rec, int32_t objectID) {
  if (objectID < kVKLowestMarkedObjectID || objectID > kVKHighestMarkedObjectID) return;
  if (rec->usedObjectIDs == nullptr) {
    rec->usedObjectIDs = new VKData(sizeof(int32_t), 0, kUsedIDsCapacity, kUsedIDsGrowStep, false);
  }
  if (!listContains(rec->usedObjectIDs, objectID)) appendID(rec->usedObjectIDs, objectID);
}

void VKAddUniqueID(VKDocumentDataRec *, VKData **list, int32_t objectID) {
  // Unlike marking, this accepts negative ids and has no upper limit.
  if (objectID == 0 || list == nullptr) return;
  if (*list == nullptr) {
    *list = new VKData(sizeof(int32_t), 0, kIDListCapacity, kIDListGrowStep, false);
  }
  if (!listContains(*list, objectID)) appendID(*list, objectID);
}

void VKAssignBuiltInObjectIDs(VKDocumentDataRec *rec) {
  // Each slot draws a new id, so a second call replaces them all with later ones.
  for (int32_t &slot : rec->builtInIDs) slot = VKNextObjectID(rec);
  rec->builtInAssignmentID = VKNextObjectID(rec);
}
