#include "engine/model/stand_ins/VKFontSetUp.h"

void VKInitFontLocations(VKDocumentDataRec *) {}

int VKScanDocumentFontFolder(VKDocumentDataRec *) { return 0; }

int VKScanFontVault(VKDocumentDataRec *) { return 0; }

int VKScanApplicationFontFolders(VKDocumentDataRec *) { return 0; }

void VKBuildFontSearchList(VKDocumentDataRec *) {}

void VKCollectUsedFonts(vkReader::VKDocument *, uint32_t) {}
