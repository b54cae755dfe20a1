// Element readers of the IDML reader that this build does not contain yet:
// they read nothing and answer 0.

#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

int32_t IDMLReader::readStyleExportTagMap() { return 0; }

}  // namespace vkReader
