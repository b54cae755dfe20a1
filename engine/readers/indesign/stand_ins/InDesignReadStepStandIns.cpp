// Read steps of the InDesign document parts this build does not read yet:
// preferences and document lists, fonts, languages and layers, swatches and
// inks, style groups, hyperlinks, preflight profiles, stories and spreads.
// Each reads nothing, so the document keeps the defaults of a new document.

#include "engine/readers/indesign/InDesignDocument.h"

namespace vkReader {

void InDesignDocument::readDocumentParts() {}
void InDesignDocument::readCompositeFonts() {}
void InDesignDocument::readFontFamilies() {}
void InDesignDocument::markCompositeFontFamilies() {}
void InDesignDocument::readLanguages() {}
void InDesignDocument::readLinguistics() {}
void InDesignDocument::readLayers() {}
void InDesignDocument::readSwatches() {}
void InDesignDocument::readColorGroups() {}
void InDesignDocument::readInks() {}
void InDesignDocument::readTrapPresets() {}
void InDesignDocument::readColorProfiles() {}
void InDesignDocument::readCharacterStyles() {}
void InDesignDocument::readParagraphStyles() {}
void InDesignDocument::readTableStyles() {}
void InDesignDocument::readCellStyles() {}
void InDesignDocument::readObjectStyles() {}
void InDesignDocument::readTOCStyles() {}
void InDesignDocument::readHyperlinks() {}
void InDesignDocument::readLinkResourceMap() {}
void InDesignDocument::readMojikumiTables() {}
void InDesignDocument::readKinsokuTables() {}
void InDesignDocument::readBulletsAndNumbering() {}
void InDesignDocument::readNumberingLists() {}
void InDesignDocument::readConditions() {}
void InDesignDocument::readPreflightProfiles() {}
void InDesignDocument::readStories() {}
void InDesignDocument::readMasterSpreads() {}
void InDesignDocument::readSpreads() {}
void InDesignDocument::readColorRecord(IDMarkerPacket *, VKColorData *) {}

}  // namespace vkReader
