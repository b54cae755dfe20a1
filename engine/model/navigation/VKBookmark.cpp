/*
 * Grows a bookmark's list of child ids, creating it on first use and keeping childCount equal to
 * its length.
 */
#include "engine/model/navigation/VKBookmark.h"

#include <cstring>

namespace {

constexpr int64_t kChildGrowStep = 64;

}  // namespace

int32_t VKAddBookmarkChild(VKBookmark *parent, int32_t childID) {
  if (parent == nullptr) return -1;
  VKBookmarkRec &record = parent->record;
  if (!record.children) {
    record.children =
        VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 0, kChildGrowStep, false));
  }
  void *slot = record.children->appendElements(1, false);
  // Leaving before the count is set keeps childCount at its old value when memory runs out.
  if (slot == nullptr) return kVKStatusMemoryFull;
  std::memcpy(slot, &childID, sizeof childID);
  record.childCount = static_cast<int32_t>(record.children->count());
  return 0;
}
