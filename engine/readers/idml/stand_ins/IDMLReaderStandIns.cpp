// Element readers of the IDML reader that this build does not contain yet:
// they read nothing and answer null.

#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

// The Link element of a linked story; the caller passes the element over.
VKLinkFileInfo *IDMLReader::readLink() { return nullptr; }

}  // namespace vkReader
