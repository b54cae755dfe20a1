// The pass of format versions 1024 to 1535: the records follow one another
// from a fixed place, so they are read in a fixed order, then the spreads.
// The pass also tells the two generations that share these numbers apart
// and starts the decipherment of the later one.

#include <string>

#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkHeader.h"

namespace vkReader {

namespace {

constexpr int32_t kBlockSize = 256;
constexpr int32_t kRecordsStart = 512;
constexpr int32_t kRecordsStartEnciphered = 768;
constexpr int32_t kVersionLetterB = 66;

}  // namespace

int32_t QuarkDocument::buildDocumentBefore1536() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  uint16_t &status = manager->documentSettings.passFlags;
  if ((status & kQuarkPassBefore1024Ran) != 0) return 0;
  status |= kQuarkPassBefore1024Ran;

  readDocumentTextEncoding();
  adjustDefaults();
  styleConversion.createDefaultStyleGroups();

  // The first two words of the records tell the generation apart.
  manager->recordsEnciphered = 0;
  manager->startBlockChain(kRecordsStart / kBlockSize);
  const int32_t first = manager->read32();
  const int32_t second = manager->read32();
  const bool keyed = manager->header32(388) != 0 && manager->header32(392) != 0;
  const bool looksEnciphered =
      first < 4 || (static_cast<uint32_t>(first) & 0xFFFF0000u) != 0 || second == 0;
  int32_t version = looksEnciphered && keyed ? 1280 : 1024;
  if (version == 1280 && (manager->header16(8) & 0xFF) < kVersionLetterB &&
      (manager->header16(10) & 0xFF) < kVersionLetterB)
    version = 1024;
  manager->formatVersion = version;

  int32_t start = kRecordsStart;
  if (version == 1280) {
    const int32_t cipher = VKQuarkSetUpCipher(manager);
    if (!manager->isLibrary()) {
      if (cipher == -3) return -3;
      // Without usable cipher tables the blocks cannot be deciphered, and
      // read as they stand they would give records of noise: the pass ends
      // with a critical error instead.
      if (cipher == -9) {
        std::string text = kQuarkUnsupportedEncryptionText;
        if (!manager->cipherProblem().empty()) text += ": " + manager->cipherProblem();
        VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 17, text.c_str());
        return -9;
      }
    }
    start = kRecordsStartEnciphered;
  }
  manager->recordsEnciphered = !manager->isLibrary() && version == 1280 ? 1 : 0;
  manager->readFailed = 0;
  manager->startBlockChain(start / kBlockSize);

  manager->readVersionInfo(true);
  // The version words of these files do not tell the two generations apart
  // (they may even give 816 for a file laid out as 1024): the generation
  // decided from the records above is kept.
  manager->formatVersion = version;
  if (manager->readFailed != 0) return manager->readFailed;

  manager->readDataRecord(nullptr);
  printSettings.readPrintSettings();
  printSettings.readPrintPreferences();
  manager->readDataRecord(nullptr);
  manager->readDataRecord(nullptr);
  fonts.readFontList();
  fonts.readFontNameTable();
  fonts.buildFontFamilies();
  swatches.readColorTable2();
  swatches.addSpotInks();
  VKCopyDefaultTransparencySettings(dataRec);
  styleRecords.readParagraphStyleSheets1024();
  styleRecords.readCharacterStyleSheets1024();
  styleRecords.readHyphenationSets1024();
  manager->readDataRecord(nullptr);
  styleRecords.readListStyles1024();
  styleConversion.convertListStyles();
  styleConversion.convertListsToTOCStyles();
  if ((manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0) {
    manager->readDataRecord(nullptr);
    manager->readDataRecord(nullptr);
  }
  if (version == 1280) manager->readDataRecord(nullptr);
  printSettings.skipSettingsRecords();
  formatReader.readCharacterFormats1024();
  formatReader.readTabLists();
  formatReader.readParagraphFormats1024();
  formatReader.finishCharacterRuns();
  styleConversion.applyNormalStyles();
  styleConversion.convertCharacterStyleSheets();
  styleConversion.convertParagraphStyleSheets();
  navigation.readXTensionData(-1, nullptr);

  return buildSpreadsBefore1536();
}

}  // namespace vkReader
