// Layout choice of multi-layout QuarkXPress projects, whose reader this build
// does not contain: the first layout, and no selection to make.

#include "bridge/facade/DSDocumentHelper.h"

namespace DSDocumentHelper {

int64_t currentLayout(uint32_t, vkReader::VKDocument *) { return 0; }

void selectLayout(uint32_t, vkReader::VKDocument *, int64_t) {}

}  // namespace DSDocumentHelper
