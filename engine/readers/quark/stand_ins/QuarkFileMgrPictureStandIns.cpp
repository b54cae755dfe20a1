// The picture list and item tags of projects from format 1536, whose readers
// are not built yet: no pictures, no tags.

#include "engine/readers/quark/QuarkFileMgr.h"

namespace vkReader {

int32_t QuarkFileMgr::readPictureData() { return 0; }

void QuarkFileMgr::readItemTagList() {}

}  // namespace vkReader
