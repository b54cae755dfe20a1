#include "engine/readers/indesign/InDesignDocument.h"

#include <string>
#include <unordered_set>

#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace vkReader {

namespace {

constexpr int32_t kMaxStringCharacters = 1024;

void reportLocalized(VKDocument *document, const VKMultilingualTable *table) {
  char text[kVKCStringBufferSize] = {};
  VKLocalizedCString(table, text);
  document->reportProgressText(text);
}

}  // namespace

InDesignDocument *InDesignDocument::create(VKFilePath *path, VKAppPreferences *settings) {
  return new InDesignDocument(path, settings);
}

InDesignDocument::InDesignDocument(VKFilePath *path, VKAppPreferences *settings)
    : VKDocument(path, settings, kVKDocumentTypeInDesign) {
  damagedFlags_[2] = 1;
  damagedFlags_[3] = 1;
}

InDesignDocument::~InDesignDocument() {
  documentObject_ = VKRef<IDMarkerPacket>();
  resourcesObject_ = VKRef<IDMarkerPacket>();
  closeFile();
}

int32_t InDesignDocument::openFile(VKInputStream *stream) {
  if (stream == nullptr) return -1;
  fileMgr_ = VKRef<InDesignFileMgr>::adopt(new InDesignFileMgr(this, stream));
  versionCode_ = fileMgr_->versionCode();
  minorCode_ = fileMgr_->minorCode();
  objectByteOrder_ = fileMgr_->byteOrder();
  if (versionCode_ == 1792 && minorCode_ == 80) versionCode_ = 1872;
  fileVersion = versionCode_;
  fileMinorVersion = minorCode_;
  byteOrder = objectByteOrder_;
  return 0;
}

void InDesignDocument::closeFile() { fileMgr_ = VKRef<InDesignFileMgr>(); }

VKObject *InDesignDocument::fileManager() { return fileMgr_.get(); }

int64_t InDesignDocument::prepareToRead() {
  static_assert(kIDClassCounterCount == 6);
  const auto counter = [&](int index) { return fileMgr_ ? fileMgr_->classCounter(index) : 0; };
  dataRec->masterSpreadCount = counter(kIDCountMasterSpreads);
  dataRec->spreadCount = counter(kIDCountSpreads);
  dataRec->pageCount = counter(kIDCountPages);
  dataRec->progressCounts[0] = counter(kIDCountStories);
  dataRec->progressCounts[1] = counter(kIDCountFirstItems);
  dataRec->progressCounts[2] = counter(kIDCountSecondItems);
  dataRec->progressTotal = 2 * static_cast<int64_t>(dataRec->spreadCount) + 2;
  dataRec->progressDone = 0;
  return dataRec->progressTotal;
}

IDMarkerPacket *InDesignDocument::rootObject(VKRef<IDMarkerPacket> *cache, int32_t classCode) {
  if (*cache) return cache->get();
  if (!fileMgr_) return nullptr;
  auto object = VKRef<IDMarkerPacket>::adopt(fileMgr_->readObject(classCode, true));
  if (!object || object->count() == 0) return nullptr;
  *cache = object;
  return cache->get();
}

IDMarkerPacket *InDesignDocument::documentObject() { return rootObject(&documentObject_, kIDClassDocument); }

IDMarkerPacket *InDesignDocument::resourcesObject() { return rootObject(&resourcesObject_, kIDClassResources); }

int32_t InDesignDocument::read() {
  if (dataRec == nullptr) return -3;
  if (stepProgress()) return kVKStatusCancelled;
  prepareFonts();
  dataRec->inDesignVersion = versionCode_;
  dataRec->inDesignVersionMinor = minorCode_;
  reportLocalized(this, &kVKLocalizedReadingDocument);

  const bool rootsFound = documentObject() != nullptr && resourcesObject() != nullptr;
  if (!rootsFound) {
    VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 1, nullptr);
    for (int32_t &flag : damagedFlags_) flag = 1;
    reportLocalized(this, &kVKLocalizedRecoveringDocument);
    bool recovered = false;
    bool failed = !fileMgr_;
    while (!failed && !recovered) {
      if (isCancelled()) {
        failed = true;
        break;
      }
      if (fileMgr_->tryNextRoot() != 0) break;
      if (documentObject() != nullptr && resourcesObject() != nullptr) {
        reportLocalized(this, &kVKLocalizedRecoveringDocument);
        VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 3, "Recovery Percentage is Unknown");
        prepareToRead();
        if (stepProgress()) return kVKStatusCancelled;
        recovered = true;
      }
    }
    if (!recovered && !failed) {
      // Last resort: whatever objects exist.
      reportLocalized(this, &kVKLocalizedRecoveringDocument);
      documentObject();
      resourcesObject();
      dataRec->masterSpreadCount = 0;
      dataRec->spreadCount = 0;
      dataRec->pageCount = 0;
      for (int32_t &count : dataRec->progressCounts) count = 0;
      failed = fileMgr_->tagRecords().empty();
    }
    if (failed) {
      VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorFailure, 1, nullptr);
      return -3;
    }
  }

  if (readContents() != 0) return kVKStatusCancelled;
  return stepProgress() ? kVKStatusCancelled : 0;
}

int32_t InDesignDocument::readContents() {
  // Every step polls the run's cancellation.
#define ID_STEP(call)                              \
  do {                                             \
    if (isCancelled()) return kVKStatusCancelled; \
    call;                                          \
  } while (false)
  ID_STEP(dataRec->spreadCount = 0; dataRec->masterSpreadCount = 0);
  ID_STEP(readUIColors());
  ID_STEP(VKInitDocumentDefaults(dataRec));
  ID_STEP(markFileObjectIDs());
  ID_STEP(readVersionHistory());
  ID_STEP(if (readDocumentParts() != 0) return kVKStatusCancelled);
  ID_STEP(readCompositeFonts(); readFontFamilies(); markCompositeFontFamilies());
  ID_STEP(VKResolveStyleFonts(dataRec));
  ID_STEP(readDefaultTextAttributes());
  ID_STEP(readDocumentDefaults());
  ID_STEP(readLanguages(); readLinguistics(); readLayers());
  ID_STEP(readSwatches(); readColorGroups(); readInks(); readTrapPresets(); readColorProfiles());
  ID_STEP(VKCopyDefaultTransparencySettings(dataRec);
          VKReadTransparencyAttributes(dataRec->graphicDefaults, &dataRec->defaultTransparency, 1));
  ID_STEP(readCharacterStyles(); readParagraphStyles(); readTableStyles(); readCellStyles(); readObjectStyles();
          readTOCStyles());
  ID_STEP(readHyperlinks(); readLinkResourceMap(); readMojikumiTables(); readKinsokuTables();
          readBulletsAndNumbering(); readNumberingLists(); readConditions());
  ID_STEP(readPreflightProfiles());
  ID_STEP(readStories());
  ID_STEP(if (dataRec->masterSpreads == nullptr) readMasterSpreads();
          if (dataRec->spreads == nullptr) readSpreads());
  ID_STEP(finishReading());
#undef ID_STEP
  return 0;
}

void InDesignDocument::markFileObjectIDs() {
  if (!fileMgr_) return;
  std::unordered_set<int32_t> used;
  if (const VKData *list = dataRec->usedObjectIDs) {
    const auto *ids = reinterpret_cast<const int32_t *>(list->bytes());
    for (int64_t index = 0; index < list->count(); ++index) used.insert(ids[index]);
  }
  // Ids below the first made id never meet one; every other id of the file,
  // those above the range VKMarkObjectIDUsed keeps included, is recorded.
  for (const IDTagRecord &record : fileMgr_->tagRecords()) {
    if (static_cast<uint32_t>(record.objectId) < kVKFirstObjectID || !used.insert(record.objectId).second) continue;
    VKAddUniqueID(dataRec, &dataRec->usedObjectIDs, record.objectId);
  }
}

int32_t InDesignDocument::hasPacketData(IDPacket *packet) {
  if (packet == nullptr || !packet->data || packet->data->length() == 0) return 0;
  packet->data->seek(0);
  return 1;
}

void InDesignDocument::readBounds(VKData *data, VKRect *rect) {
  if (data == nullptr || rect == nullptr) return;
  rect->left = data->readDouble();
  rect->top = data->readDouble();
  rect->right = data->readDouble();
  rect->bottom = data->readDouble();
}

VKString *InDesignDocument::readString(VKData *data) {
  if (data == nullptr || data->bytes() == nullptr) return new VKString("");
  const uint8_t *bytes = data->bytes();
  const int64_t length = data->length();
  const int64_t start = data->position();
  const bool little = data->byteOrder() == kVKByteOrderLittleEndian;
  const VKByteCursor fields(bytes, length, VKByteOrderLittleIf(little));
  // Bytes past the data read as 0, also inside a word.
  const auto byteAt = [&](int64_t offset) -> uint32_t { return fields.byteAt(start + offset); };
  const auto u16 = [&](int64_t offset) -> uint32_t {
    return little ? byteAt(offset) | byteAt(offset + 1) << 8 : byteAt(offset) << 8 | byteAt(offset + 1);
  };
  const auto u32 = [&](int64_t offset) -> uint32_t {
    return little ? u16(offset) | u16(offset + 2) << 16 : u16(offset) << 16 | u16(offset + 2);
  };

  const auto w0 = static_cast<int16_t>(u16(0));
  int32_t count = 0;
  int64_t position = 0;
  bool wide = false;
  bool singleRun = false;
  bool layoutFound = false;
  if (w0 == 0) {
    count = static_cast<int16_t>(u16(2));
    position = 4;
    layoutFound = true;
  } else if (w0 < 256) {
    if (u16(2) != 0) {
      singleRun = true;
      count = w0;
      position = 2;
      layoutFound = true;
    } else if (u32(0) < 65536) {
      count = w0;
      position = 4;
      layoutFound = true;
    }
  }
  if (!layoutFound) {
    if (u32(1) & 0x8000) {
      wide = true;
      count = static_cast<int16_t>(u32(5) & 0xFFFF);
      position = 9;
    } else if (versionCode_ >= 1024 && (w0 < 512 || w0 >= 768)) {
      const uint32_t x = byteAt(2) << 24 | byteAt(3) << 16 | byteAt(4) << 8 | byteAt(5);
      if (x < 65536 && ((x & 0xF0) == 0x40 || (x & 0xF0) == 0x80)) {
        count = w0;
        position = 4;
      } else if (u16(0) & 0x8000) {
        wide = true;
        count = static_cast<int16_t>(u32(2) & 0xFFFF);
        position = 6;
      } else {
        count = static_cast<int32_t>(u16(0));
        position = 2;
      }
    } else if (u16(3) & 0x8000) {
      wide = true;
      count = static_cast<int16_t>(u32(5) & 0xFFFF);
      position = 9;
    } else {
      count = static_cast<int32_t>(u16(3));
      position = 5;
    }
  }
  if (count < 0) count = 0;

  std::u16string kept;
  bool ended = false;
  const auto take = [&](uint32_t character) {
    --count;
    if (character == 0) {
      ended = true;
      return;
    }
    if (static_cast<int32_t>(kept.size()) < kMaxStringCharacters) kept.push_back(static_cast<char16_t>(character));
  };
  const auto inData = [&](int64_t width) { return start + position + width <= length; };
  while (!ended && count > 0 && start + position < length) {
    if (wide) {
      if (!inData(2)) break;
      take(u16(position));
      position += 2;
      continue;
    }
    int32_t runLength = count;
    bool wideRun = false;
    if (!singleRun) {
      if (!inData(2)) break;
      const uint32_t head = u16(position);
      position += 2;
      wideRun = (head >> 12) == 8;
      runLength = static_cast<int32_t>(head & 0x1FFF);
    }
    const int64_t width = wideRun ? 2 : 1;
    while (!ended && count > 0 && runLength > 0 && inData(width)) {
      take(wideRun ? u16(position) : byteAt(position));
      position += width;
      --runLength;
    }
    if (singleRun) break;
  }
  data->seek(start + position);
  auto *text = new VKString(kept.data(), static_cast<int64_t>(kept.size()));
  text->setTag(w0);
  return text;
}

}  // namespace vkReader
