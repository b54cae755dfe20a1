

/*
 * Extends the list of used swatch ids to colours that are needed only through other swatches. One
 * pass over the swatches adds the stops of used gradients, and for mixed inks without a base it
 * sets the group flag and adds the members of used groups. The list in the record is both input
 * and output, so ids added early in the pass are seen by later swatches.
 */
#include <cstring>
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/model/swatches/VKSwatchRecords.h"

namespace {

constexpr int32_t kMixedInkSpace = 3;
// A mixed ink that other mixed inks name as their group.
constexpr uint32_t kMixedInkGroupFlag = kVKColorRecordMixedInkResolved;

bool isUsed(const VKData *usedIDs, int32_t colorID) {
  for (int64_t index = 0; index < usedIDs->count(); ++index) {
    int32_t id = 0;
    // Copied bytewise, so the buffer needs no particular alignment.
    std::memcpy(&id, usedIDs->bytes() + index * sizeof(int32_t), sizeof id);
    if (id == colorID) return true;
  }
  return false;
}

// With group 40, a colour belongs to it when its Space is 3 and its baseColorID is 40.
bool isGroupMember(const VKColorDataRec &color, int32_t groupID) {
  return color.Space == kMixedInkSpace && color.baseColorID == groupID;
}

bool namedAsGroup(const VKBinaryDict *swatches, int32_t colorID) {
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (color != nullptr && isGroupMember(color->record, colorID)) return true;
  }
  return false;
}

// The members of a used mixed-ink group are used as well, as the stops of a
// used gradient are: the package writer leaves out unnamed colours that
// nothing uses, and a group written without its members would lose the
// mixtures it stands for.
void addGroupMembers(VKDocumentDataRec *rec, int32_t groupID) {
  const VKBinaryDict *swatches = rec->swatches;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (color != nullptr && isGroupMember(color->record, groupID)) {
      // The list is passed by address, so code here reads rec->usedSwatchIDs afresh and keeps no
      // copy of the pointer.
      VKAddUniqueID(rec, &rec->usedSwatchIDs, color->record.colorID);
    }
  }
}

}  // namespace

void VKPropagateUsedSwatches(VKDocumentDataRec *rec) {
  // Without a list of used ids nothing happens at all, not even the flagging of groups.
  if (rec == nullptr || rec->swatches == nullptr || rec->usedSwatchIDs == nullptr) return;
  const VKBinaryDict *swatches = rec->swatches;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    auto *color = static_cast<VKColorData *>(swatches->objectAtIndex(index));
    if (color == nullptr) continue;
    VKColorDataRec &record = color->record;
    const VKArray *stops = record.gradientStops.get();
    // Having stops decides the case, so such a swatch is never handled as a mixed ink, whatever
    // its Space.
    if (stops != nullptr && stops->count() > 0) {
      if (!isUsed(rec->usedSwatchIDs, record.colorID)) continue;
      for (int64_t stopIndex = 0; stopIndex < stops->count(); ++stopIndex) {
        const auto *stop = static_cast<const VKGradientStop *>(stops->objectAtIndex(stopIndex));
        if (stop != nullptr) VKAddUniqueID(rec, &rec->usedSwatchIDs, stop->record.colorID);
      }
    } else if (record.Space == kMixedInkSpace && record.baseColorID == 0) {
      // Runs for every mixed ink without a base, used or not; the group flag depends on another
      // swatch naming it.
      VKResolveMixedInkColor(rec, &record);
      if (namedAsGroup(swatches, record.colorID)) {
        record.flags |= kMixedInkGroupFlag;
        if (isUsed(rec->usedSwatchIDs, record.colorID)) addGroupMembers(rec, record.colorID);
      }
    }
  }
}
