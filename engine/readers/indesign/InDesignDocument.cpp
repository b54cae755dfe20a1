/*
 * Opens an InDesign file, works out how much progress to report and fills dataRec by calling the
 * part readers one after another. openFile must run first: it makes the file manager that supplies
 * version codes, class counters and tag records. prepareToRead turns the counters into a progress
 * total, and read then looks for the root objects, trying other roots if they are missing, before
 * readContents runs the steps. The parts share context_, while cancellation is polled between
 * steps and ends the run early.
 */
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/model/VKFormatCodes.h"

#include <string>
#include <unordered_set>

#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"

namespace vkReader {

using namespace vkInDesignVersion;

namespace {

// The text lives in a stack buffer, so the pointer handed to reportProgressText is valid only
// during that call.
void reportLocalized(VKDocument *document, const VKMultilingualTable *table) {
  char text[kVKCStringBufferSize] = {};
  VKLocalizedCString(table, text);
  document->reportProgressText(text);
}

}  // namespace

// The destructor is protected, so callers cannot delete the returned object directly.
InDesignDocument *InDesignDocument::create(VKFilePath *path, VKAppPreferences *settings) {
  return new InDesignDocument(path, settings);
}

InDesignDocument::InDesignDocument(VKFilePath *path, VKAppPreferences *settings)
    : VKDocument(path, settings, kVKDocumentTypeInDesign) {
  // These two flags are set for undamaged files too. Only the flags at index 0 and 1 can tell that
  // read had to start recovery.
  context_.damagedFlags[2] = 1;
  context_.damagedFlags[3] = 1;
  if (dataRec != nullptr) dataRec->suppressProfileEmbedding = 1;
}

// The parts release the root objects before the context releases the file.
InDesignDocument::~InDesignDocument() = default;

// A missing stream returns before anything changes. A result of 0 means that the file manager was
// made, not that the root objects exist; read finds that out.
int32_t InDesignDocument::openFile(VKInputStream *stream) {
  if (stream == nullptr) return -1;
  context_.fileMgr = VKRef<InDesignFileMgr>::adopt(new InDesignFileMgr(this, stream));
  context_.versionCode = context_.fileMgr->versionCode();
  context_.minorCode = context_.fileMgr->minorCode();
  context_.objectByteOrder = context_.fileMgr->byteOrder();
  // Version 7 with minor code 80 becomes kVersion7_5 here, before the code is copied to
  // fileVersion, so the context and the base class agree. The minor code stays 80.
  if (context_.versionCode == kVersion7 && context_.minorCode == 80)
    context_.versionCode = kVersion7_5;
  fileVersion = context_.versionCode;
  fileMinorVersion = context_.minorCode;
  byteOrder = context_.objectByteOrder;
  return 0;
}

// Drops only the file manager. The version codes and byte order stay, fileManager() then returns
// null and prepareToRead counts zeros.
void InDesignDocument::closeFile() { context_.fileMgr = VKRef<InDesignFileMgr>(); }

VKObject *InDesignDocument::fileManager() { return context_.fileMgr.get(); }

// Without an open file every counter is 0 and the total is 2. With 10 spreads the total is 22; in
// preview mode -1 with 40 items of the second kind it is 42. The widening cast comes before the
// doubling, so the product is computed in 64 bits.
int64_t InDesignDocument::prepareToRead() {
  // Six counters are read below; a change in their number stops the build here until this method
  // is adapted.
  static_assert(kIDClassCounterCount == 6);
  const auto counter = [&](int index) {
    return context_.fileMgr ? context_.fileMgr->classCounter(index) : 0;
  };
  dataRec->masterSpreadCount = counter(kIDCountMasterSpreads);
  dataRec->spreadCount = counter(kIDCountSpreads);
  dataRec->pageCount = counter(kIDCountPages);
  dataRec->progressCounts[0] = counter(kIDCountStories);
  dataRec->progressCounts[1] = counter(kIDCountFirstItems);
  dataRec->progressCounts[2] = counter(kIDCountSecondItems);
  // Preview extraction mode -1 counts one step per item of the second kind
  // instead of two per spread.
  dataRec->progressTotal = preferences != nullptr && preferences->previews == -1
                               ? static_cast<int64_t>(dataRec->progressCounts[2]) + 2
                               : 2 * static_cast<int64_t>(dataRec->spreadCount) + 2;
  dataRec->progressDone = 0;
  return dataRec->progressTotal;
}

int32_t InDesignDocument::read() {
  if (dataRec == nullptr) return -3;
  if (stepProgress()) return kVKStatusCancelled;
  prepareFonts();
  dataRec->inDesignVersion = context_.versionCode;
  dataRec->inDesignVersionMinor = context_.minorCode;
  reportLocalized(this, &kVKLocalizedReadingDocument);

  // Both root objects are needed; if either is null, recovery starts.
  const bool rootsFound =
      objects_.documentObject() != nullptr && objects_.resourcesObject() != nullptr;
  if (!rootsFound) {
    VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 1, nullptr);
    // Set before recovery is tried and not cleared when it succeeds, so a recovered document still
    // counts as damaged.
    for (int32_t &flag : context_.damagedFlags) flag = 1;
    // The document data mirrors the flags that the writer reads: a damaged
    // document embeds neither pictures nor profiles.
    if (dataRec != nullptr) {
      dataRec->suppressPictureEmbedding = 1;
      dataRec->suppressProfileEmbedding = 1;
    }
    reportLocalized(this, &kVKLocalizedRecoveringDocument);
    bool recovered = false;
    // Without a file manager this skips both the loop and the last resort, which would dereference
    // it.
    bool failed = !context_.fileMgr;
    // Each pass moves to another root and looks up both objects again. A nonzero tryNextRoot
    // leaves both flags false, which is what selects the last resort below.
    while (!failed && !recovered) {
      if (isCancelled()) {
        failed = true;
        break;
      }
      if (context_.fileMgr->tryNextRoot() != 0) break;
      if (objects_.documentObject() != nullptr && objects_.resourcesObject() != nullptr) {
        reportLocalized(this, &kVKLocalizedRecoveringDocument);
        VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 3,
                           "Recovery Percentage is Unknown");
        // Recomputes the counts and total and puts progressDone back to 0, so progress starts over
        // for the recovered root.
        prepareToRead();
        if (stepProgress()) return kVKStatusCancelled;
        recovered = true;
      }
    }
    if (!recovered && !failed) {
      // Last resort: whatever objects exist.
      reportLocalized(this, &kVKLocalizedRecoveringDocument);
      objects_.documentObject();
      objects_.resourcesObject();
      dataRec->masterSpreadCount = 0;
      dataRec->spreadCount = 0;
      dataRec->pageCount = 0;
      for (int32_t &count : dataRec->progressCounts) count = 0;
      // Null root objects are accepted at this point: a single tag record is enough to go on to
      // readContents.
      failed = context_.fileMgr->tagRecords().empty();
    }
    if (failed) {
      VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorFailure, 1, nullptr);
      return -3;
    }
  }

  if (readContents() != 0) return kVKStatusCancelled;
  return stepProgress() ? kVKStatusCancelled : 0;
}

// Returns 0 or kVKStatusCancelled. A cancelled run leaves dataRec partly filled, with
// finishReading not called.
int32_t InDesignDocument::readContents() {
  // Every step polls the run's cancellation, not only the start and end of
  // read(): a large document otherwise keeps a cancelled preview thread busy
  // until its last spread.
#define ID_STEP(call)                             \
  do {                                            \
    if (isCancelled()) return kVKStatusCancelled; \
    call;                                         \
  } while (false)
  // progressTotal was already derived from spreadCount, so clearing the counts here does not
  // change it.
  ID_STEP(dataRec->spreadCount = 0; dataRec->masterSpreadCount = 0);
  ID_STEP(swatches_.readStockColors());
  ID_STEP(VKInitDocumentDefaults(dataRec));
  // The file's own object ids are recorded before any part is read, so the
  // ids the reader makes for new objects never meet one of them.
  ID_STEP(markFileObjectIDs());
  ID_STEP(settings_.readVersionHistory());
  // The macro expands in place, so this return leaves readContents itself, not just the step.
  ID_STEP(if (readDocumentParts() != 0) return kVKStatusCancelled);
  ID_STEP(fonts_.readCompositeFonts(); fonts_.readFontFamilies();
          fonts_.markCompositeFontFamilies());
  ID_STEP(VKResolveStyleFonts(dataRec));
  ID_STEP(settings_.readDefaultTextAttributes());
  ID_STEP(settings_.readDocumentDefaults());
  ID_STEP(lists_.readLanguages(); lists_.readLinguistics(); spreads_.readLayers());
  ID_STEP(swatches_.readSwatches(); swatches_.readColorGroups(); swatches_.readInks();
          swatches_.readTrapPresets(); swatches_.readColorProfiles());
  ID_STEP(VKCopyDefaultTransparencySettings(dataRec);
          VKReadTransparencyAttributes(dataRec->graphicDefaults, &dataRec->defaultTransparency, 1));
  // Calls grouped in one step run without a check between them: a cancel during the character
  // styles is noticed only before the hyperlinks.
  ID_STEP(styles_.readCharacterStyles(); styles_.readParagraphStyles(); styles_.readTableStyles();
          styles_.readCellStyles(); styles_.readObjectStyles(); styles_.readTOCStyles();
          settings_.resolveNoteStyles());
  ID_STEP(hyperlinks_.readHyperlinks(); lists_.readLinkResourceMap(); lists_.readMojikumiTables();
          lists_.readKinsokuTables(); lists_.readBulletsAndNumbering(); lists_.readNumberingLists();
          lists_.readConditions());
  ID_STEP(lists_.readPreflightProfiles());
  ID_STEP(stories_.readStories());
  // Master spreads or spreads already present in dataRec are kept and not read a second time.
  ID_STEP(if (dataRec->masterSpreads == nullptr) spreads_.readMasterSpreads();
          if (dataRec->spreads == nullptr) spreads_.readSpreads());
  ID_STEP(finishReading());
#undef ID_STEP
  return 0;
}

void InDesignDocument::markFileObjectIDs() {
  if (!context_.fileMgr) return;
  // Seeded with the ids already listed, so each file id needs one hash lookup instead of a scan of
  // the list.
  std::unordered_set<int32_t> used;
  if (const VKData *list = dataRec->usedObjectIDs) {
    const auto *ids = reinterpret_cast<const int32_t *>(list->bytes());
    for (int64_t index = 0; index < list->count(); ++index) used.insert(ids[index]);
  }
  // Ids below the first made id never meet one; every other id of the file,
  // those above the range VKMarkObjectIDUsed keeps included, is recorded.
  for (const IDTagRecord &record : context_.fileMgr->tagRecords()) {
    // The unsigned cast makes a negative id large: -1 becomes 4294967295, passes the lower bound
    // and is recorded. The insert runs only for ids that pass, and it returns false for a repeated
    // one, so an id found in two records is added once.
    if (static_cast<uint32_t>(record.objectId) < kVKFirstObjectID ||
        !used.insert(record.objectId).second)
      continue;
    VKAddUniqueID(dataRec, &dataRec->usedObjectIDs, record.objectId);
  }
}

}  // namespace vkReader
