// The reader base's steps around every read. They set up the font folders
// and collect the used fonts, so they live with the font services above the
// model rather than with the rest of VKDocument.

#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/model/VKDocument.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace vkReader {

// The font set-up in its order: the font folder locations, the "Document
// fonts" folders beside the source, the shared font vault, the application
// font folders, then the document's search list. The first three are also
// known as VKSetUpFontFolderLocations (VKInitFontLocations),
// VKSetUpDocumentFontsFolder (VKScanDocumentFontFolder) and
// VKScanSharedFontsFolder (VKScanFontVault).
void VKDocument::prepareFonts() {
  VKInitFontLocations(dataRec);
  VKScanDocumentFontFolder(dataRec);
  VKScanFontVault(dataRec);
  VKScanApplicationFontFolders(dataRec);
  VKBuildFontSearchList(dataRec);
}

void VKDocument::startReading(bool withDefaultStylesAndSwatches) {
  prepareFonts();
  VKInitDocumentDefaults(dataRec);
  adjustDefaults();
  if (withDefaultStylesAndSwatches) VKCreateDefaultStylesAndSwatches(dataRec, 1);
}

void VKDocument::finishReading() {
  postProcess();
  VKCollectUsedFonts(this, usageCollectionMask);
  markLoaded();
}

}  // namespace vkReader
