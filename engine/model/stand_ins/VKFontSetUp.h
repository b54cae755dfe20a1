#pragma once

// Stand-in for the used-font collection that every read runs. It does
// nothing yet; the font subsystem replaces this file with the real operation
// under the same name.

#include <cstdint>

namespace vkReader {
class VKDocument;
}

void VKCollectUsedFonts(vkReader::VKDocument *document, uint32_t usageCollectionMask);
