// The pass that builds a version-3 project (format versions below 1024) in
// one run: version words, print settings, fonts, colours, traps, style
// records, then the master spreads and spreads.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPassBefore1024.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

void QuarkPassBefore1024::readVersionWordsBefore1024() {
  QuarkDocument &document = context_.document;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  int32_t word = 768;
  if (manager->header16(0) == 0) {
    // The record is read whole, so that its walk is bounded by its bytes.
    VKData *raw = nullptr;
    manager->readRawDataRecord(&raw);
    auto record = VKRef<VKData>::adopt(raw);
    const uint8_t *bytes = record ? record.get()->bytes() : nullptr;
    const int64_t length = record ? record.get()->length() : 0;
    const VKByteCursor fields(bytes, length, VKByteOrder::bigEndian);
    auto bigEndian16 = [&](int64_t offset) -> uint16_t { return fields.value16At(offset); };
    int64_t left = length - 4;
    word = bigEndian16(0);
    int64_t offset = 4;
    while (left > 0) {
      const uint16_t value = bigEndian16(offset);
      if (left >= 4) word = value;
      offset += 2;
      left -= 2;
      if (left <= 0) break;
      const uint16_t flags = bigEndian16(offset);
      offset += 2;
      left -= 2;
      if ((flags & 0xA000) == 0xA000) word = static_cast<uint16_t>(value << 8 | value >> 8);
    }
  }
  if (word < 768) word = 768;
  const auto letter = [&](int32_t offset) {
    return static_cast<uint8_t>(manager->header16(offset) & 0xFF);
  };
  if (word >= 1024 && (letter(8) < 64 || letter(10) < 64)) word = 816;
  manager->formatVersion = word;
  document.setFileVersion(word);
}

void QuarkPassBefore1024::readTrapTableBefore1024() {
  QuarkDocument &document = context_.document;
  if (context_.fileManager() == nullptr || document.dataRec->swatches == nullptr) return;
  VKData *raw = nullptr;
  context_.fileManager()->readDataRecord(&raw);
  VKReleaseAndNull(&raw);
}

void QuarkPassBefore1024::skipRawRecord() {
  if (context_.fileManager() != nullptr) context_.fileManager()->readRawDataRecord(nullptr);
}

int32_t QuarkPassBefore1024::buildDocumentBefore1024() {
  QuarkDocument &document = context_.document;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return -7;
  uint16_t &status = manager->documentSettings.passFlags;
  if ((status & kQuarkPassBefore1024Ran) != 0) return 0;
  status |= kQuarkPassBefore1024Ran;

  document.adjustDefaults();
  document.styleConversion.createDefaultStyles();
  manager->linkWidth = (manager->header16(26) & 1) != 0 ? 4 : 2;
  document.readDocumentTextEncoding();

  manager->startBlockChain(QuarkFileMgr::kHeaderSize / manager->blockSize());
  readVersionWordsBefore1024();
  document.printSettings.readPrintSettingsBefore1024();
  document.printSettings.readPrintPreferences();
  manager->readDataRecord(nullptr);
  document.fonts.readFontList();
  if (manager->formatVersion >= 816) document.fonts.readFontNameTable();
  document.fonts.buildFontFamilies();
  document.swatches.readColorTable1();
  readTrapTableBefore1024();
  document.swatches.useFileBlackForColumnRules();
  document.swatches.addSpotInks();
  VKCopyDefaultTransparencySettings(document.dataRec);
  document.styleRecords.readStyleSheetsBefore1024();
  document.styleRecords.readHyphenationSetsBefore1024();
  if ((manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0)
    manager->readDataRecord(nullptr);
  manager->readDataRecord(nullptr);
  document.formatReader.readCharacterFormats(QuarkFormatTableLayout::kBefore1024);
  document.formatReader.readParagraphFormats(QuarkFormatTableLayout::kBefore1024);
  document.formatReader.normalizeCharFormats();
  document.styleConversion.setDocumentTextDefaults();
  document.styleConversion.convertCharStyleSheets();
  document.styleConversion.convertParaStyleSheets();
  skipRawRecord();

  return document.runSpreadStep(document.kSpreadStepBefore1024,
                                [&](int32_t index) { return readSpreadBefore1024(index); });
}

}  // namespace vkReader
