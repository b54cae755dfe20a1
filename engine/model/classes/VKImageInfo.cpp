/*
 * Clears, reads and replaces an image description's object members, checking a member's real type
 * whenever one is read.
 */
#include "engine/model/classes/VKImageInfo.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"

void VKReleaseImageInfo(VKImageInfo *info) {
  if (info == nullptr) return;
  // Only the references go; valid and the other scalar fields keep their values.
  for (VKRef<VKObject> &member : info->members) member = {};
}

const VKString *VKImageInfoText(const VKImageInfo *info, VKImageInfoMember member) {
  // The count is rejected too: members run from 0 to 10, so 11 is past the end.
  if (info == nullptr || member < 0 || member >= kVKImageInfoMemberCount) return nullptr;
  return dynamic_cast<const VKString *>(info->members[member].get());
}

void VKSetImageInfoText(VKImageInfo *info, VKImageInfoMember member, const char *text) {
  if (info == nullptr || member < 0 || member >= kVKImageInfoMemberCount) return;
  info->members[member] = {};
  if (text != nullptr) info->members[member] = VKRef<VKObject>::adopt(new VKString(text));
}

const VKData *VKImageInfoData(const VKImageInfo *info, VKImageInfoMember member) {
  if (info == nullptr || member < 0 || member >= kVKImageInfoMemberCount) return nullptr;
  // The pointer is borrowed, so replacing or releasing the member can leave it dangling.
  return dynamic_cast<const VKData *>(info->members[member].get());
}
