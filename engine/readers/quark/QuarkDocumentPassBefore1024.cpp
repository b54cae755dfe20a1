// The post-read dispatch and the pass that builds a version-3 project (format
// versions below 1024) in one run: version words, print settings, fonts,
// colours, traps, style records, then the master spreads and spreads.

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
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {}  // namespace

int32_t QuarkDocument::postRead(int32_t layoutIndex) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  if (manager->layoutCount <= 0) return -8;
  if (layoutIndex >= 0 && layoutIndex < manager->layoutCount) manager->activeLayout = layoutIndex;
  if (manager->formatVersion < 1024) return buildDocumentBefore1024();
  if (manager->formatVersion < 1536) return buildDocumentBefore1536();
  uint32_t &flags = manager->documentSettings.readerFlags;
  if ((flags & kQuarkPostReadStarted) != 0) return -1;
  flags |= kQuarkPostReadStarted;
  const int32_t status =
      manager->formatVersion >= 1792 ? buildDocumentFrom1792() : buildDocument1536();
  if (status != 0) return status;
  return buildSpreads();
}

void QuarkDocument::readDocumentTextEncoding() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr || manager->formatVersion > 1536 || textEncodingRead) return;
  textEncodingRead = true;
  const int32_t version = manager->formatVersion;
  // The language byte of the record that names the encoding: the first
  // paragraph style sheet's from format 1024, a field of the document
  // record below.
  int64_t languageOffset = 107;
  if (version == 1536) {
    // The paragraph style sheets have a chain of their own.
    if (manager->streamDirectory[kQuarkStreamParaStyleSheets] == 0) return;
    manager->startBlockChain(manager->streamDirectory[kQuarkStreamParaStyleSheets]);
  } else {
    // Older files keep their records one after another from offset 512.
    manager->startBlockChain(QuarkFileMgr::kHeaderSize / manager->blockSize());
    manager->readVersionInfo(false);
    // The version words are read again by the pass; keep the version the
    // file was opened with until then.
    manager->formatVersion = version;
    const int skipped = version >= 816 ? 7 : 6;
    for (int index = 0; index < skipped; ++index) manager->readDataRecord(nullptr);
    if (version < 1024) {
      const bool xpra = (manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0;
      languageOffset = xpra ? 53 : 51;
    }
  }
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->length() <= languageOffset) return;
  textEncoding = VKTextEncodingForLanguageCode(static_cast<uint16_t>(manager->byteOrder),
                                               record.get()->bytes()[languageOffset]);
}

void QuarkDocument::readVersionWordsBefore1024() {
  QuarkFileMgr *manager = fileManager_;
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
  setFileVersion(word);
}

void QuarkDocument::readTrapTableBefore1024() {
  if (fileManager_ == nullptr || dataRec->swatches == nullptr) return;
  VKData *raw = nullptr;
  fileManager_->readDataRecord(&raw);
  VKReleaseAndNull(&raw);
}

void QuarkDocument::skipRawRecord() {
  if (fileManager_ != nullptr) fileManager_->readRawDataRecord(nullptr);
}

int32_t QuarkDocument::buildDocumentBefore1024() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  uint16_t &status = manager->documentSettings.passFlags;
  if ((status & kQuarkPassBefore1024Ran) != 0) return 0;
  status |= kQuarkPassBefore1024Ran;

  adjustDefaults();
  styleConversion.createDefaultStyles();
  manager->linkWidth = (manager->header16(26) & 1) != 0 ? 4 : 2;
  readDocumentTextEncoding();

  manager->startBlockChain(QuarkFileMgr::kHeaderSize / manager->blockSize());
  readVersionWordsBefore1024();
  printSettings.readPrintSettingsBefore1024();
  printSettings.readPrintPreferences();
  manager->readDataRecord(nullptr);
  fonts.readFontList();
  if (manager->formatVersion >= 816) fonts.readFontNameTable();
  fonts.buildFontFamilies();
  swatches.readColorTable1();
  readTrapTableBefore1024();
  swatches.useFileBlackForColumnRules();
  swatches.addSpotInks();
  VKCopyDefaultTransparencySettings(dataRec);
  styleRecords.readStyleSheetsBefore1024();
  styleRecords.readHyphenationSetsBefore1024();
  if ((manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0)
    manager->readDataRecord(nullptr);
  manager->readDataRecord(nullptr);
  formatReader.readCharacterFormats(QuarkFormatTableLayout::kBefore1024);
  formatReader.readParagraphFormats(QuarkFormatTableLayout::kBefore1024);
  formatReader.normalizeCharFormats();
  styleConversion.setDocumentTextDefaults();
  styleConversion.convertCharStyleSheets();
  styleConversion.convertParaStyleSheets();
  skipRawRecord();

  return runSpreadStep(kSpreadStepBefore1024,
                       [this](int32_t index) { return readSpreadBefore1024(index); });
}

}  // namespace vkReader
