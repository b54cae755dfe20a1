#pragma once

// Reading fontconfig patterns into font descriptors; shared by the file
// queries and the installed-font lookups.

#include <fontconfig/fontconfig.h>

#include <vector>

#include "platform/text/FontDescriptor.h"

namespace ardix::platform {

// The descriptor of a pattern that names a file; false when it names none.
bool DescriptorFromPattern(FcPattern *pattern, FontDescriptor *descriptor);
// The descriptors of the set's patterns that name a file, in set order; the
// set is destroyed.
std::vector<FontDescriptor> TakeDescriptorsFromFontSet(FcFontSet *fonts);

}  // namespace ardix::platform
