#pragma once

// Stand-ins for the font set-up and the used-font collection that every read
// runs. They do nothing yet and give 0; the font subsystem replaces this
// file with the real operations under the same names.

#include <cstdint>

struct VKDocumentDataRec;

namespace vkReader {
class VKDocument;
}

void VKInitFontLocations(VKDocumentDataRec *rec);
int VKScanDocumentFontFolder(VKDocumentDataRec *rec);
int VKScanFontVault(VKDocumentDataRec *rec);
int VKScanApplicationFontFolders(VKDocumentDataRec *rec);
void VKBuildFontSearchList(VKDocumentDataRec *rec);
void VKCollectUsedFonts(vkReader::VKDocument *document, uint32_t usageCollectionMask);
