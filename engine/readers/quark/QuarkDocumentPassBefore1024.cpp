// The pass of version-3 projects (format versions below 1024) in one run:
// version words, print settings, fonts, colours, traps, style records, then
// the master spreads and spreads, whose records the version-3 pass reads.

#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

// Runs the whole version-3 read in one call, taking records in the order they lie in the file and
// handing each to the reader for its kind. Records nobody needs are still read and dropped,
// because the next reader starts where the last one stopped. Style conversion waits until sheets
// and formats are in, and the spreads come last.
int32_t QuarkDocument::buildDocumentBefore1024() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  uint16_t &status = manager->documentSettings.passFlags;
  if ((status & kQuarkPassBefore1024Ran) != 0) return 0;
  // Set before any reading, so a second call returns 0 at once, even after a failed run.
  status |= kQuarkPassBefore1024Ran;

  adjustDefaults();
  styleConversion.createDefaultStyleGroups();
  // Must precede startBlockChain, since the header bit decides whether block links take 4 bytes or
  // 2.
  manager->linkWidth = (manager->header16(26) & 1) != 0 ? 4 : 2;
  readDocumentTextEncoding();

  manager->startBlockChain(QuarkFileMgr::kHeaderSize / manager->blockSize());
  passBefore1024.readVersionWordsBefore1024();
  printSettings.readPrintSettingsBefore1024();
  printSettings.readPrintPreferences();
  manager->readDataRecord(nullptr);
  fonts.readFontList();
  if (manager->formatVersion >= 816) fonts.readFontNameTable();
  fonts.buildFontFamilies();
  swatches.readColorTable1();
  passBefore1024.readTrapTableBefore1024();
  // Needs the colour table read above, as the rules take the file's own black.
  swatches.useFileBlackForColumnRules();
  swatches.addSpotInks();
  VKCopyDefaultTransparencySettings(dataRec);
  styleRecords.readStyleSheetsBefore1024();
  styleRecords.readHyphenationSetsBefore1024();
  if ((manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0)
    manager->readDataRecord(nullptr);
  manager->readDataRecord(nullptr);
  formatReader.readCharacterFormatsBefore1024();
  formatReader.readParagraphFormatsBefore1024();
  formatReader.finishCharacterRuns();
  styleConversion.applyNormalStyles();
  styleConversion.convertCharacterStyleSheets();
  styleConversion.convertParagraphStyleSheets();
  passBefore1024.skipRawRecord();

  return runSpreadStep(kSpreadStepBefore1024,
                       [&](int32_t index) { return passBefore1024.readSpreadBefore1024(index); });
}

}  // namespace vkReader
