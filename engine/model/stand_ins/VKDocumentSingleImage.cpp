// Stand-ins for the one-image document builders: nothing is built yet.
// Replaced by the model's single-image documents.

#include "engine/model/VKDocument.h"

namespace vkReader {

int32_t VKDocument::buildFromImage(VKData *) { return 0; }

VKPageItem *VKDocument::addGraphicFrame(int32_t, int32_t) { return nullptr; }

}  // namespace vkReader
