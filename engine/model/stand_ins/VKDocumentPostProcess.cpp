// Stand-in for the post-processing of a read document: nothing is connected
// yet and the status is 0. Replaced by the model's post-processing.

#include "engine/model/VKDocument.h"

namespace vkReader {

int32_t VKDocument::postProcess() { return 0; }

}  // namespace vkReader
