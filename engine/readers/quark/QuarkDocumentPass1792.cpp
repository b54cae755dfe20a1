// The first pass of format versions 1792 and later: the current layout's
// properties, then the document-wide records in one fixed order (version
// words, fonts, colours, style sheets, H&J sets, the style records of the
// version, tab lists, attribute runs, footnote and grid styles) and the
// XTension data of the layout and of the document. The spreads are read
// afterwards by the spread pass.

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkRecordCursor.h"

namespace vkReader {

namespace {

// The version word a header carries for a format version.
uint16_t versionWordFor(int32_t version, uint16_t firstWord) {
  switch (version) {
    case 768:
    case 784:
    case 800:
    case 816:
    case 1024:
    case 1280:
      return firstWord;
    case 1536:
    case 1616:
      return 0x2043;
    case 1792:
      return 0x2044;
    case 2048:
      return 0x2045;
    case 2304:
      return 0x2046;
    case 2320:
      return 0x2047;
    case 2336:
      return 0x2048;
    case 2560:
    case 2576:
      return 0x2049;
    case 2592:
      return 0x204A;
    default:
      break;
  }
  return static_cast<uint16_t>(0x2040 + (version >> 8));
}

// The paragraph-run entry size of a version, or 0 for versions without a
// fixed expectation.
int64_t expectedRunSize(int32_t version) {
  switch (version) {
    case 2304:
    case 2320:
    case 2336:
    case 2560:
    case 2576:
    case 2592:
      return 196;
    case 2816:
    case 3072:
      return 220;
    case 3328:
    case 3584:
      return 600;
    case 3840:
      return 628;
    case 4096:
    case 4352:
    case 4608:
    case 4864:
    case 5120:
      return 660;
    default:
      break;
  }
  return version > 5120 ? 660 : 0;
}

}  // namespace

void QuarkDocument::correctFormatVersion() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return;
  const int32_t block = manager->streamDirectory[kQuarkStreamFormats];
  if (block == 0) return;
  manager->startBlockChain(block);
  manager->readDataRecord(nullptr);
  manager->readDataRecord(nullptr);
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  const int64_t length = raw != nullptr ? raw->length() : 0;
  if (raw != nullptr) raw->release();
  if (length == 0) return;
  int32_t version = manager->formatVersion;
  const int64_t expected = expectedRunSize(version);
  if (expected == 0 || length % expected != 0) {
    if (length % 660 == 0) {
      version = 5120;
    } else if (length % 628 == 0) {
      version = 3840;
    } else if (length % 600 == 0) {
      if (version < 3328) version = 3328;
    } else if (length % 220 == 0) {
      if (version != 2816 && version != 3072) version = 3072;
    } else if (length % 196 == 0) {
      version = 2560;
    }
  }
  manager->formatVersion = version;
  // The header's two version words, in host order in the setup area.
  const uint16_t first = VKLoadLE16(manager->header + 8);
  const uint16_t word = versionWordFor(version, first);
  VKStoreLE16(manager->header + 8, word);
  VKStoreLE16(manager->header + 10, word);
  manager->headerFields.w1 = word;
  manager->headerFields.w2 = word;
}

int32_t QuarkDocument::buildDocumentFrom1792() {
  QuarkFileMgr *manager = fileManager_;
  bool ranBefore = false;
  if (const int32_t start = startFirstPass(&ranBefore); start != 0 || ranBefore) return start;

  adjustDefaults();
  styleConversion.createDefaultStyleGroups();

  // A record kind the directory does not name has nothing to read.
  const auto at = [manager](int32_t stream) { return manager->startStream(stream); };
  if (at(kQuarkStreamVersionInfo)) manager->readVersionInfo(true);
  if ((manager->documentSettings.readerFlags & kQuarkHeaderRepaired) != 0) correctFormatVersion();
  const int32_t version = manager->formatVersion;
  if (at(kQuarkStreamFontList)) fonts.readFontList();
  if (at(kQuarkStreamFontNames)) fonts.readFontNameTable();
  fonts.buildFontFamilies();
  if (at(kQuarkStreamColors)) swatches.readColorTable3();
  // Column rules whose colour the table does not hold take the file's own
  // black, which exists only once the table is read.
  swatches.useFileBlackForColumnRules();
  swatches.addSpotInks();
  VKCopyDefaultTransparencySettings(dataRec);
  if (at(kQuarkStreamCharStyleSheets)) styleRecords.readCharacterStyleSheets();
  if (at(kQuarkStreamParaStyleSheets)) styleRecords.readParagraphStyleSheets();
  if (at(kQuarkStreamHJSets)) styleRecords.readHyphenationSets();
  if (version >= 2304) {
    if (at(kQuarkStreamBulletStyles)) styleRecords.readBulletStyles();
    if (at(kQuarkStreamOutlineStyles)) styleRecords.readOutlineStyles();
    if (at(kQuarkStreamConditionalStyles)) styleRecords.readConditionalStyles();
  }
  if (at(kQuarkStreamLineStyles)) styleRecords.readLineStyles();
  if (at(kQuarkStreamLists)) styleRecords.readListStyles();
  styleConversion.convertListStyles();
  styleConversion.convertListsToTOCStyles();
  if (at(kQuarkStreamTabLists)) formatReader.readTabLists();
  if (at(kQuarkStreamFormats)) {
    formatReader.readCharacterFormatRuns();
    formatReader.readParagraphFormatRuns();
  }
  formatReader.finishCharacterRuns();
  styleConversion.applyNormalStyles();
  styleConversion.convertCharacterStyleSheets();
  styleConversion.convertParagraphStyleSheets();
  if (version >= 2816 && at(kQuarkStreamFootnoteStyles)) {
    styleRecords.readFootnoteStyles();
    styleConversion.readFootnoteOptions();
  }
  if (version >= 2048 && at(kQuarkStreamGridStyles)) styleRecords.readGridStyles();

  if ((manager->documentSettings.readerFlags & kQuarkLibrary) != 0) return 0;
  if (manager->activeLayout >= 0 &&
      static_cast<size_t>(manager->activeLayout) < manager->layouts.size()) {
    const QuarkLayout &layout = manager->layouts[static_cast<size_t>(manager->activeLayout)];
    if (layout.chainStarts[2] != 0) {
      if (layout.oneBasedBlocks) {
        manager->startChainAtBlock(layout.chainStarts[2]);
      } else {
        manager->startBlockChain(layout.chainStarts[2]);
      }
      navigation.readXTensionData(-1, nullptr);
      if (version >= 2048) styleRecords.readDesignGridSettings();
    }
  }
  if (at(kQuarkStreamDocumentXTension)) navigation.readXTensionData(-2, nullptr);
  return 0;
}

}  // namespace vkReader
