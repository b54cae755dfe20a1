// The spread step that the passes of versions below 1024 and of 1024 to 1535
// share: the counts from the header, the master-spread loop, the spread
// loop and the finishing of stories, sections and hyperlinks. The passes
// differ only in how they report a failed spread and whether a cancelled
// master read ends the pass; the rules say which.

#include <cstdio>

#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

namespace {

// Takes a whole SpreadError, so the rules tables alone decide level, id and text. The text is null
// in the rules for versions below 1024.
void addError(VKDocument *document, const QuarkDocument::SpreadError &error) {
  VKAddDocumentError(document, kVKDocumentErrorRead, error.level, error.id, error.text);
}

}  // namespace

// A keyBlockMode of -1 leaves the manager's value as it is, since only values from 0 up are
// written. A master read that returns -2 ends the step here.
const QuarkDocument::SpreadStepRules QuarkDocument::kSpreadStepBefore1024 = {
    /*keyBlockMode=*/-1,
    /*masterCancelEnds=*/true,
    /*masterFailureReported=*/false,
    /*spreadFailure=*/{nullptr, kVKDocumentErrorCritical, 17},
    /*spreadReadError=*/{nullptr, kVKDocumentErrorCritical, 17},
    /*addSpreadWhenEmpty=*/false,
};

// Here a -2 from a master read is passed over: that master still counts as read and the loop goes
// on to its next cancel check.
const QuarkDocument::SpreadStepRules QuarkDocument::kSpreadStepBefore1536 = {
    /*keyBlockMode=*/2,
    /*masterCancelEnds=*/false,
    /*masterFailureReported=*/true,
    /*spreadFailure=*/{"Spread", kVKDocumentErrorCritical, 16},
    /*spreadReadError=*/{"Spread", kVKDocumentErrorFailure, 1},
    /*addSpreadWhenEmpty=*/true,
};

// Returns 0 when done, -7 without a file manager, -2 after a cancel, otherwise the status of
// readSpread or the manager's readFailed value. A cancel seen at the head of a loop only breaks
// out, so the closing calls still run; the early returns skip them.
int32_t QuarkDocument::runSpreadStep(const SpreadStepRules &rules,
                                     const std::function<int32_t(int32_t)> &readSpread) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  uint16_t &status = manager->documentSettings.passFlags;
  positions[0] = positions[1] = 0;
  // Both bits are raised so that buildSpread works out spreadOffset once for the masters and once
  // for the spreads, clearing each bit as it does so.
  status |= kQuarkPassMasterOffsetPending | kQuarkPassSpreadOffsetPending;
  counters.countStep = manager->header32(272);
  // The upper half of countStep is taken as a signed number: 0x0003FFFF gives 3, 0xFFFE0000 gives
  // -2.
  counters.countRunningValue =
      static_cast<int16_t>(static_cast<uint32_t>(counters.countStep) >> 16);
  if (rules.keyBlockMode >= 0) manager->keyBlockMode = rules.keyBlockMode;
  masterSpreadCount = manager->header8(117);
  spreadCount = manager->header16(64);
  notifyPortal(spreadCount + 2, 20);
  if (stepProgress()) return -2;

  VKReleaseAndNull(&dataRec->masterSpreads);
  VKReleaseAndNull(&dataRec->spreads);
  // Both dictionaries must exist before the first read, because buildSpread returns -3 when the
  // one it needs is null. A negative count is treated as 0.
  dataRec->masterSpreads = new VKBinaryDict(masterSpreadCount > 0 ? masterSpreadCount : 0, 64);
  dataRec->spreads = new VKBinaryDict(spreadCount > 0 ? spreadCount : 0, 64);
  // While the reading-masters bit is set, buildSpread files its result under masterSpreads, so the
  // bit has to be cleared before the spread loop.
  status |= 0x8 | kQuarkPassReadingMasters;
  manager->documentSettings.readerFlags |= kQuarkFirstSpreadCheck;
  const bool single = manager->layoutCount == 1;

  int32_t result = 0;
  for (int32_t index = 0; index < masterSpreadCount; ++index) {
    if (isCancelled()) {
      result = -2;
      break;
    }
    counters.pageCounter = 0;
    const int32_t spreadStatus = readSpread(index);
    if (spreadStatus != 0 && (spreadStatus != -2 || rules.masterCancelEnds)) {
      if (rules.masterFailureReported && spreadStatus != -2) {
        VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 16,
                           "Master Spread");
        VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorFailure, 1, "Master Spread");
      }
      return spreadStatus;
    }
    if (manager->readFailed != 0) return manager->readFailed;
    ++mastersRead;
    counters.spreadProgressSpan = counters.itemProgressStep = 1024;
    // buildSpread lays out pages only for masters from number 2 on, and stories are likewise
    // linked only from there: with four masters, after indexes 2 and 3.
    if (index >= 2) {
      storyFrames.linkStoryFrames();
      storyFrames.attachAnchoredItems();
      storyFrames.applyFrameBaselineGrids();
      if (manager->readFailed != 0 && single) return manager->readFailed;
    }
  }

  status &= static_cast<uint16_t>(~kQuarkPassReadingMasters);
  modeWord = 1;
  counters.pageCounter = 0;
  // Bit 3 of the header word decides: 0x0008 gives facing pages, 0x0007 does not. The flag is set
  // before the spread loop because buildSpread reads it through facingPages().
  const bool facing = (manager->header16(24) >> 3 & 1) != 0;
  uint32_t &documentFlags = dataRec->documentPreference.flags;
  documentFlags = facing
                      ? documentFlags | VKDocumentPreference::kFacingPages
                      : documentFlags & ~static_cast<uint32_t>(VKDocumentPreference::kFacingPages);
  if (dataRec->masterSpreads->count() == 0) VKAddMasterSpread(this, facing);

  for (int32_t index = 0; index < spreadCount; ++index) {
    if (stepProgress()) {
      result = -2;
      break;
    }
    char progress[128];
    std::snprintf(progress, sizeof progress, "Reading Page Spread (%d of %d)...", index + 1,
                  spreadCount);
    reportProgressText(progress);
    const int32_t spreadStatus = readSpread(index);
    if (spreadStatus != 0) {
      // A cancel ends the step without an entry in the error list.
      if (spreadStatus != -2) addError(this, rules.spreadFailure);
      return spreadStatus;
    }
    if (manager->readFailed != 0) {
      addError(this, rules.spreadReadError);
      return manager->readFailed;
    }
    ++spreadsRead;
    counters.spreadProgressSpan = counters.itemProgressStep = 1024;
  }

  if (result == 0) {
    if (rules.addSpreadWhenEmpty && (dataRec->spreads == nullptr || dataRec->spreads->count() == 0))
      VKAddSpread(this);
    if (stepProgress()) return -2;
    // Sections are built from the finished pages of all spreads, so this has to follow the spread
    // loop.
    buildSections();
    storyFrames.linkStoryFrames();
    storyFrames.attachAnchoredItems();
    storyFrames.applyFrameBaselineGrids();
    navigation.resolveHyperlinkPages();
    if (manager->readFailed != 0 && single) return manager->readFailed;
  }
  postProcess();
  VKCollectUsedFonts(this, usageCollectionMask);
  markLoaded();
  return result;
}

int32_t QuarkDocument::buildSpreadsBefore1536() {
  return runSpreadStep(kSpreadStepBefore1536,
                       [this](int32_t index) { return readSpreadPages(index); });
}

}  // namespace vkReader
