#include "engine/model/classes/VKImageInfo.h"

void VKReleaseImageInfo(VKImageInfo *info) {
  if (info == nullptr) return;
  for (VKRef<VKObject> &member : info->members) member = {};
}
