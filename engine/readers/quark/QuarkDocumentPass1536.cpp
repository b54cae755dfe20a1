// The first pass of format versions 1536 to 1791: the current layout's
// properties, then the document-wide records that the stream directory
// names (version words, fonts, colours, style sheets, H&J sets, lists, tab
// lists, formats) and the XTension data of the layout and of the document.
// The spreads are read afterwards by the spread pass.

#include <cstring>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

namespace {

constexpr int32_t kLayoutPropertiesSize = 492;
constexpr int32_t kSetupHeadSize = 20;

// Positions the manager at a block number as the layout list keeps it.
void startLayoutChain(QuarkFileMgr *manager, const QuarkLayout &layout, int32_t block) {
  if (layout.oneBasedBlocks) {
    manager->startChainAtBlock(block);
  } else {
    manager->startBlockChain(block);
  }
}

// The 0-based index of a layout block as the layout list keeps it.
int64_t blockIndex(const QuarkLayout &layout, int32_t block) {
  return layout.oneBasedBlocks ? int64_t{block} - 1 : int64_t{block};
}

// The raw next-block link at the end of a block (0 when it cannot be read).
uint32_t blockEndLink(QuarkFileMgr *manager, int64_t index) {
  VKInputStream *stream = manager->inputStream();
  const int64_t size = manager->blockSize();
  const int64_t offset = (index + 1) * size - 4;
  if (stream == nullptr || index < 0 || offset + 4 > manager->fileLength) return 0;
  uint32_t link = 0;
  int64_t count = 0;
  if (stream->seek(offset) != 0 || stream->read(&link, 4, &count) != 0 || count != 4) return 0;
  return link;
}

}  // namespace

int32_t QuarkDocument::readLayoutProperties() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -3;
  const bool library = (manager->documentSettings.readerFlags & kQuarkLibrary) != 0;
  QuarkLayout *layout = nullptr;
  QuarkLayout single;
  if (library) {
    single.chainStarts[0] = manager->streamDirectory[201];
    layout = &single;
  } else if (manager->activeLayout >= 0 &&
             static_cast<size_t>(manager->activeLayout) < manager->layouts.size()) {
    layout = &manager->layouts[static_cast<size_t>(manager->activeLayout)];
  }
  if (layout == nullptr || layout->chainStarts[0] == 0) return -3;

  // The setup area keeps the header's own first bytes, already in host order.
  uint8_t head[kSetupHeadSize];
  std::memcpy(head, manager->header, sizeof head);
  auto readProperties = [&]() {
    const uint32_t link = blockEndLink(manager, blockIndex(*layout, layout->chainStarts[0]));
    startLayoutChain(manager, *layout, layout->chainStarts[0]);
    manager->readBytes(manager->header + kSetupHeadSize, kLayoutPropertiesSize);
    return link;
  };
  const uint32_t link = readProperties();
  int32_t firstWord = 0;
  std::memcpy(&firstWord, manager->header + kSetupHeadSize, 4);
  if (!library && firstWord != 0 && link == 0) {
    // The properties moved on by one block, and the layout's other blocks with them.
    for (int32_t &block : layout->chainStarts) {
      if (block < INT32_MAX) ++block;
    }
    readProperties();
  }
  manager->headerDecoder.unscrambleLayoutProperties();
  manager->headerDecoder.normaliseDocumentSetup();
  std::memcpy(manager->header, head, sizeof head);
  copySetupToFileMgr();
  prepareToRead();
  return 0;
}

int32_t QuarkDocument::startFirstPass(bool *ranBefore) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  uint16_t &status = manager->documentSettings.passFlags;
  *ranBefore = (status & kQuarkPassBefore1024Ran) != 0;
  if (*ranBefore) return 0;
  status |= kQuarkPassBefore1024Ran;
  const int32_t properties = readLayoutProperties();
  if (properties != 0) return properties;
  if (manager->formatVersion < 768 || manager->formatVersion > 5 * 1024) return -8;
  return 0;
}

// The pass bit is tested before the layout properties are read (they are
// read after it), so that a second call reads nothing at all.
int32_t QuarkDocument::buildDocument1536() {
  QuarkFileMgr *manager = fileManager_;
  bool ranBefore = false;
  if (const int32_t start = startFirstPass(&ranBefore); start != 0 || ranBefore) return start;

  readDocumentTextEncoding();
  adjustDefaults();
  styleConversion.createDefaultStyleGroups();

  // A record kind the directory does not name has nothing to read.
  const auto at = [manager](int32_t stream) { return manager->startStream(stream); };
  if (at(kQuarkStreamVersionInfo)) manager->readVersionInfo(true);
  if (manager->formatVersion < 1536) return -3;
  if (at(kQuarkStreamFontList)) fonts.readFontList();
  if (at(kQuarkStreamFontNames)) fonts.readFontNameTable();
  fonts.buildFontFamilies();
  if (at(kQuarkStreamColors)) swatches.readColorTable2();
  // The new-document column rules name the stock black, which the file's
  // table has just replaced: they take the file's black instead.
  swatches.useFileBlackForColumnRules();
  swatches.addSpotInks();
  VKCopyDefaultTransparencySettings(dataRec);
  if (at(kQuarkStreamCharStyleSheets)) styleRecords.readCharacterStyleSheets1024();
  if (at(kQuarkStreamParaStyleSheets)) styleRecords.readParagraphStyleSheets1024();
  if (at(kQuarkStreamHJSets)) styleRecords.readHyphenationSets1024();
  if (at(kQuarkStreamLists)) styleRecords.readListStyles1024();
  styleConversion.convertListStyles();
  styleConversion.convertListsToTOCStyles();
  if (at(kQuarkStreamTabLists)) formatReader.readTabLists();
  if (at(kQuarkStreamFormats)) {
    formatReader.readCharacterFormats1024();
    formatReader.readParagraphFormats1024();
  }
  formatReader.finishCharacterRuns();
  styleConversion.applyNormalStyles();
  styleConversion.convertCharacterStyleSheets();
  styleConversion.convertParagraphStyleSheets();

  if ((manager->documentSettings.readerFlags & kQuarkLibrary) != 0) return 0;
  if (manager->activeLayout >= 0 &&
      static_cast<size_t>(manager->activeLayout) < manager->layouts.size()) {
    const QuarkLayout &layout = manager->layouts[static_cast<size_t>(manager->activeLayout)];
    if (layout.chainStarts[2] != 0) {
      startLayoutChain(manager, layout, layout.chainStarts[2]);
      navigation.readXTensionData(-1, nullptr);
    }
  }
  if (at(kQuarkStreamDocumentXTension)) navigation.readXTensionData(-2, nullptr);
  return 0;
}

}  // namespace vkReader
