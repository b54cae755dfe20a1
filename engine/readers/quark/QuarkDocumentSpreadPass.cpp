// The spread pass of format 1536 and later: after the layout's properties
// and the records before the spreads (print settings, auxiliary tables and
// runs of records it passes over), the master spreads and the spreads with
// their page items, then stories, sections and hyperlinks are finished. A
// first master spread that fails is read again once, and from 7.0 found
// again by a scan for the signature of a page-item block.

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

namespace {

// Upper limit for counts taken from the file, so that a damaged count cannot start a very long run
// of reads.
constexpr int32_t kMaxSkippedRecords = 64 * 1024;
constexpr int32_t kTableBudget = 596;
// Used when the header stores no count; the loops then end where the data does.
constexpr int32_t kDefaultMasterCount = 3;
constexpr int32_t kDefaultSpreadCount = 500;

// The kind of the current layout by its code: 1 a web layout ("XWEB"), 3
// an app layout ("XAPS" or "XTAU"), 0 a print layout and any other code.
// The code is taken either way round, as the record tags are.
int32_t layoutKindOf(const QuarkFileMgr *manager) {
  const int32_t index = manager->activeLayout;
  // Without a valid current layout the document counts as a print layout.
  if (index < 0 || static_cast<size_t>(index) >= manager->layouts.size()) return 0;
  const auto code = static_cast<uint32_t>(manager->layouts[static_cast<size_t>(index)].layoutId);
  for (const uint32_t candidate : {code, VKReverseBytes32(code)}) {
    if (candidate == VKFileTypeCode("XWEB")) return 1;
    if (candidate == VKFileTypeCode("XAPS") || candidate == VKFileTypeCode("XTAU")) return 3;
  }
  return 0;
}

// Reads a record only for its size, from which callers derive how many entries it holds; an absent
// record counts as 0.
int64_t recordLength(QuarkFileMgr *manager) {
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  return record ? record.get()->length() : 0;
}

int32_t swapped32(QuarkFileMgr *manager) {
  int32_t value = 0;
  manager->readBytes(&value, 4);
  manager->swaps.swap32(&value);
  return value;
}

// Puts the block reader at a file offset.
void repositionAt(QuarkFileMgr *manager, int64_t offset) {
  VKInputStream *stream = manager->inputStream();
  const int64_t size = manager->blockSize();
  manager->filePosition = offset;
  manager->linkPosition = offset / size * size + size - 4;
  if (stream != nullptr) stream->seek(offset / size * size);
  manager->readBlock();
  manager->blockOffset = static_cast<int32_t>(offset % size);
}

bool isMark(int value) { return value == 'M' || value == 'I'; }

}  // namespace

// Searches the file for the start of a page-item block. It returns 1 with the block reader placed
// on it, 0 when none is found and -2 when cancelled. A start of 0 means the first block of the
// current layout, or of the library's chain. Any other mode than 0 also tests the two words behind
// the letters.
int32_t QuarkDocument::findPageItemBlock(int32_t mode, int64_t start) {
  QuarkFileMgr *manager = fileManager_;
  VKInputStream *stream = manager != nullptr ? manager->inputStream() : nullptr;
  if (stream == nullptr) return 0;
  if (start == 0) {
    const bool library = (manager->documentSettings.readerFlags & kQuarkLibrary) != 0;
    int64_t block = 0;
    if (library) {
      block = manager->streamDirectory[201];
    } else if (manager->activeLayout >= 0 &&
               static_cast<size_t>(manager->activeLayout) < manager->layouts.size()) {
      block = manager->layouts[static_cast<size_t>(manager->activeLayout)].chainStarts[0];
    }
    if (block == 0) return 0;
    start = block * manager->blockSize();
  }
  const int32_t saved = manager->readFailed;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const int32_t version = manager->formatVersion;
  const int64_t length = manager->fileLength;
  // Reads straight from the stream, past the block reader, whose position is therefore out of step
  // until repositionAt sets it. A value of -1 stands for an offset outside the file or a failed
  // read, and matches no letter.
  auto byteAt = [&](int64_t at) -> int {
    if (at < 0 || at >= length) return -1;
    uint8_t value = 0;
    int64_t count = 0;
    if (stream->seek(at) != 0 || stream->read(&value, 1, &count) != 0 || count != 1) return -1;
    return value;
  };
  auto wordAt = [&](int64_t at, uint32_t *word) {
    uint8_t bytes[4];
    for (int k = 0; k < 4; ++k) {
      const int value = byteAt(at + k);
      if (value < 0) return false;
      bytes[k] = static_cast<uint8_t>(value);
    }
    *word = VKLoad32(bytes, VKByteOrderLittleIf(little));
    return true;
  };
  // The four letters may stand either way round, so "CHTP" and "PTHC" both pass; each place is
  // tested by itself.
  static const char kLetters[4][2] = {{'C', 'P'}, {'H', 'T'}, {'T', 'H'}, {'P', 'C'}};
  // The first pass runs from the start to the end of the file; the second covers the whole file,
  // for a block lying before the start.
  for (int pass = 0; pass < 2; ++pass) {
    for (int64_t p = pass == 0 ? start : 0; p < length; ++p) {
      if (isCancelled()) return -2;
      int64_t at = p;
      int64_t found = p;
      int a = byteAt(at++);
      if (!isMark(a)) continue;
      const int b = byteAt(at++);
      if (!isMark(b)) continue;
      // Two equal marks are wanted. In "MII" the first letter is a stray byte before the pair, so
      // the block begins one byte later.
      if (b != a) {
        a = b;
        const int c = byteAt(at++);
        if (isMark(c) && c != a) continue;
        if (c == a) found += 1;
      }
      // The four bytes between the marks and the letters are not tested.
      at += 4;
      bool match = true;
      for (int k = 0; k < 4 && match; ++k) {
        const int value = byteAt(at++);
        match = value == kLetters[k][0] || value == kLetters[k][1];
      }
      if (!match) continue;
      if (mode != 0) {
        uint32_t zero = 1, last = 0;
        if (!wordAt(at, &zero) || !wordAt(at + 4, &last) || zero != 0) continue;
        if (version >= 2560 ? last != 0xFFFFFFFFu : last != 4) continue;
      }
      // Before format 2560 reading has to begin four bytes ahead of the marks: marks at 1000 put
      // the reader at 996. Marks too near the start of the file for that are passed over.
      if (version < 2560) found -= 4;
      if (found < 0) continue;
      repositionAt(manager, found);
      return 1;
    }
  }
  // A search without result leaves an earlier read failure standing.
  if (manager->readFailed == 0) manager->readFailed = saved;
  return 0;
}

// Moves the reader over the records between the settings and the first master spread. Nothing is
// kept from them, but each count decides how much follows. An implausible count ends the walk
// early, and buildSpreads can then still find the spreads by searching.
void QuarkDocument::skipRecordsBeforeSpreads() {
  QuarkFileMgr *manager = fileManager_;
  const int32_t version = manager->formatVersion;
  if (version < 2560) {
    // The record is a list of 10-byte entries with one record in the stream for each: 30 bytes
    // mean three records to pass over.
    const int64_t n = recordLength(manager) / 10;
    if (n <= kMaxSkippedRecords) {
      for (int64_t k = 0; k < n && manager->readFailed == 0; ++k) manager->readDataRecord(nullptr);
      VKData *raw = nullptr;
      manager->readDataRecord(&raw);
      auto table = VKRef<VKData>::adopt(raw);
      const int64_t entries = table ? table.get()->length() / 16 : 0;
      for (int64_t k = 0; k < entries && manager->readFailed == 0; ++k) {
        int32_t word = 0;
        std::memcpy(&word, table.get()->bytes() + 16 * k + 4, 4);
        // Only the test against zero matters, so the word needs no byte swap.
        if (word != 0) manager->readDataRecord(nullptr);
      }
    } else {
      return;
    }
  } else {
    const int32_t count = swapped32(manager);
    if (count < 0 || count > kMaxSkippedRecords) return;
    if (count != 0) {
      // A run that is not empty is not walked. Error suppression stays on until buildSpreads has
      // dealt with the first master spread.
      errorSuppression = 1;
      return;
    }
    bool doubled = false;
    int32_t word = swapped32(manager);
    if (word == 248) {
      // For 248 this passes over 3480 bytes (248 * 14 + 8), and a second table with its own count
      // follows. The 4 extra bytes at the end of the function belong to this form too.
      manager->readBytes(nullptr, int64_t{word} * 14 + 8);
      word = swapped32(manager);
      if (word >= 0) manager->readBytes(nullptr, int64_t{word} * 14 + 8);
      doubled = true;
    }
    manager->readBytes(nullptr, 1400);
    int32_t budget = kTableBudget;
    while (budget > 0 && manager->readFailed == 0) {
      uint32_t value = 0;
      manager->readBytes(&value, 4);
      budget -= 4;
      // Empty slots cost their own 4 bytes of the budget. A length costs 4 more once its data is
      // skipped, the data itself being free: a length of 20 read at 596 leaves 588.
      if (value == 0 || value == 0xFFFFFFFFu) continue;
      manager->swaps.swap32(&value);
      if ((value >> 24) != 0) {
        // The table ended at a block boundary: back to the word just read.
        repositionAt(manager, manager->filePosition - 4);
        budget = 0;
        break;
      }
      if (budget <= 4) break;
      manager->readBytes(nullptr, value);
      budget -= 4;
    }
    if (budget > 0) manager->readBytes(nullptr, budget);
    if (doubled && budget >= 0) manager->readBytes(nullptr, 4);
  }
  manager->readDataRecord(nullptr);
  int64_t n = recordLength(manager) / 10;
  // More than 100 entries is taken as a misread, and none are followed.
  if (n > 100) n = 0;
  for (int64_t k = 0; k < n && manager->readFailed == 0; ++k) manager->readDataRecord(nullptr);
}

// Drives the whole pass. The records have no index here, so each call must leave the stream where
// the next one starts. Masters are read before spreads, and the flag kQuarkPassReadingMasters
// tells readSpreadPages and the guide reader which of the two they serve.
int32_t QuarkDocument::buildSpreads() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  manager->readFailed = 0;
  manager->documentSettings.readerFlags |= kQuarkRetryLinkPastEnd;
  const int32_t properties = readLayoutProperties();
  if (properties != 0) return properties;
  manager->readVersionInfo(false);
  if (manager->formatVersion < 1536) return -3;
  adjustDefaults();
  layoutKind = layoutKindOf(manager);

  manager->readDataRecord(nullptr);
  printSettings.readPrintSettings();
  printSettings.readPrintPreferences();
  for (int k = 0; k < 3; ++k) manager->readDataRecord(nullptr);
  printSettings.skipSettingsRecords();
  if (manager->formatVersion < 2048) navigation.readXTensionData(-1, nullptr);
  manager->readDataRecord(nullptr);
  manager->readDataRecord(nullptr);
  // Noted before the walk that may lose its place, so that a later search starts ahead of whatever
  // was misread.
  const int64_t recoveryStart = manager->filePosition;
  skipRecordsBeforeSpreads();

  uint16_t &status = manager->documentSettings.passFlags;
  positions[0] = positions[1] = 0;
  status |= kQuarkPassMasterOffsetPending | kQuarkPassSpreadOffsetPending;
  counters.countStep = manager->header32(272);
  // The running value starts as the upper half of the step: 0x12345678 gives 0x1234. Both also set
  // up the item key and mask, so this must come before the first spread.
  counters.countRunningValue =
      static_cast<int16_t>(static_cast<uint32_t>(counters.countStep) >> 16);
  manager->itemKey = counters.countStep;
  manager->itemMask = counters.countRunningValue;
  manager->keyBlockMode = 0;
  masterSpreadCount = manager->header8(117);
  spreadCount = manager->header16(64);
  // A stored count of 0 reads as many as may be there; the loops then stop
  // quietly where the data ends: the assumed counts are guesses, and reading
  // past the file's last spread is no damage to report or fail the read on.
  const bool mastersAssumed = masterSpreadCount < 1;
  const bool spreadsAssumed = spreadCount < 1;
  if (mastersAssumed) masterSpreadCount = kDefaultMasterCount;
  if (spreadsAssumed) spreadCount = kDefaultSpreadCount;
  notifyPortal(spreadCount + 2, 20);
  if (stepProgress()) return -2;

  VKReleaseAndNull(&dataRec->masterSpreads);
  VKReleaseAndNull(&dataRec->spreads);
  dataRec->masterSpreads = new VKBinaryDict(masterSpreadCount, 64);
  dataRec->spreads = new VKBinaryDict(spreadCount, 64);
  if (dataRec->masterSpreads == nullptr || dataRec->spreads == nullptr) return -1;
  status |= 0x8 | kQuarkPassReadingMasters;
  manager->documentSettings.readerFlags |= kQuarkFirstSpreadCheck;
  // With several layouts a read failure left behind by a spread that returned 0 does not end the
  // pass; with one layout it does.
  const bool single = manager->layoutCount == 1;
  // Where the master spreads begin, for the one retry of the first.
  const QuarkFileMgr::Place masters = manager->place();
  auto atDataEnd = [&]() {
    return manager->filePosition >= manager->fileLength || manager->readFailed != 0;
  };

  int32_t result = 0;
  int32_t failures = 0;
  for (int32_t index = 0; index < masterSpreadCount; ++index) {
    if (isCancelled()) {
      result = -2;
      break;
    }
    if (mastersAssumed && atDataEnd()) break;
    // Page numbers start again for each master, whereas the spreads below count on through the
    // document.
    counters.pageCounter = 0;
    int32_t r = readSpreadPages(index);
    bool failed = false;
    // A cancelled read is not damage, so it takes none of the recovery steps.
    if (r != 0 && r != -2) {
      if (failures == 2) {
        failed = true;
      } else {
        // The first master gets a second try from the same place, with another key block mode and
        // without the one-page check. The failed state must be cleared first.
        if (index == 0 && failures == 0) {
          VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 16,
                             "Master Spread");
          manager->keyBlockMode = 2;
          manager->documentSettings.readerFlags &= ~kQuarkFirstSpreadCheck;
          manager->returnTo(masters, false);
          manager->readFailed = 0;
          r = readSpreadPages(index);
        }
        if (r != 0) {
          ++failures;
          // The search is made at most once, on the first counted failure. It lands on an item
          // block rather than a page list, so only the items are read from there.
          if (failures == 1 && manager->formatVersion >= 1792 &&
              findPageItemBlock(0, recoveryStart) > 0) {
            recoveryFlag = 1;
            manager->recovery = true;
            reportProgressText("Recovering Document...");
            manager->keyBlockMode = 2;
            manager->documentSettings.readerFlags &= ~kQuarkFirstSpreadCheck;
            manager->readFailed = 0;
            r = readPageItemBlocks(index);
            if (r == 0) {
              VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 3,
                                 "Recovery Percentage is Unknown");
            } else {
              ++failures;
            }
          }
        }
        if (r != 0) failed = true;
      }
    }
    if (!failed && manager->readFailed != 0 && single) {
      r = manager->readFailed;
      failed = true;
    }
    if (failed && mastersAssumed) {
      // No more master spreads where the count was not stored.
      manager->readFailed = 0;
      break;
    }
    if (failed) {
      errorSuppression = 0;
      VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorFailure, 1, "Master Spread");
      return r;
    }
    errorSuppression = 0;
    ++mastersRead;
    counters.spreadProgressSpan = counters.itemProgressStep = 1024;
    if (index >= 2) {
      storyFrames.linkStoryFrames();
      storyFrames.attachAnchoredItems();
      storyFrames.applyFrameBaselineGrids();
      if (manager->readFailed != 0 && single) return manager->readFailed;
    }
  }

  const bool facing = (manager->header16(24) >> 3 & 1) != 0;
  uint32_t &documentFlags = dataRec->documentPreference.flags;
  documentFlags = facing
                      ? documentFlags | VKDocumentPreference::kFacingPages
                      : documentFlags & ~static_cast<uint32_t>(VKDocumentPreference::kFacingPages);
  // A document without any master read still gets one.
  if (dataRec->masterSpreads->count() == 0) VKAddMasterSpread(this, facing);
  // Must be cleared before the loop: from here on every index builds a spread, and guides go to
  // the ordinary spreads.
  status &= static_cast<uint16_t>(~kQuarkPassReadingMasters);
  modeWord = 1;
  counters.pageCounter = 0;

  for (int32_t index = 0; result == 0 && index < spreadCount; ++index) {
    if (stepProgress()) {
      result = -2;
      break;
    }
    if (spreadsAssumed && atDataEnd()) break;
    char progress[128];
    std::snprintf(progress, sizeof progress, "Reading Page Spread (%d of %d)...", index + 1,
                  spreadCount);
    reportProgressText(progress);
    const int32_t r = readSpreadPages(index);
    if (r != 0) {
      if (spreadsAssumed && r != -2) {
        manager->readFailed = 0;
        break;
      }
      if (r != -2)
        VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorFailure, 1, "Spread");
      return r;
    }
    if (manager->readFailed != 0 && single) {
      if (spreadsAssumed) {
        // With an assumed count this is the end of the data, not an error. The spread itself was
        // read, so it is counted before the loop stops.
        manager->readFailed = 0;
        ++spreadsRead;
        break;
      }
      VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorFailure, 1, "Spread");
      return manager->readFailed;
    }
    ++spreadsRead;
    counters.spreadProgressSpan = counters.itemProgressStep = 1024;
  }

  // These steps need all spreads in place. They are passed over when a loop was cancelled, but the
  // closing steps after this block still run then, and -2 is returned.
  if (result == 0) {
    if (dataRec->spreads == nullptr || dataRec->spreads->count() == 0) VKAddSpread(this);
    if (stepProgress()) return -2;
    buildSections();
    storyFrames.linkStoryFrames();
    storyFrames.attachAnchoredItems();
    storyFrames.applyFrameBaselineGrids();
    navigation.resolveHyperlinkPages();
    if (manager->readFailed != 0 && single) {
      VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 16, "Spread");
      return manager->readFailed;
    }
  }
  postProcess();
  VKCollectUsedFonts(this, usageCollectionMask);
  markLoaded();
  return result;
}

}  // namespace vkReader
