#pragma once

// The reading state of one PDF document. Every function of the PDF layer
// takes it as its first argument; there is no object tree: readers pull
// tokens through the context's lexer and keep what they need here.
//
// A context belongs to the one thread that reads its document.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/file/document/VKPDFCrossReference.h"
#include "engine/pdf/file/document/VKPDFDocumentInfo.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/document/VKPDFPieceInfo.h"
#include "engine/pdf/file/security/VKPDFEncryption.h"
#include "engine/pdf/file/syntax/VKPDFKeptStreams.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFObjectStreamCache.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

namespace vkReader {
class VKDocument;
}
struct VKDocumentDataRec;
struct VKPDFStream;
// The document-wide state of the layers above the file: the content
// interpreter's (fonts, colours, images, resources, operands) and page
// reconstruction's. Each is made and attached by its own layer
// (VKPDFAttachContentState, VKPDFAttachReconstructionState) and released
// with the context.
struct VKPDFContentState;
struct VKPDFReconstructionState;

// Bytes of the lexer window that carry data; two spare bytes follow.
constexpr int64_t kVKPDFWindowSize = 4096;

// Status codes of the PDF layer.
constexpr int32_t kVKPDFStatusFailed = -1;
constexpr int32_t kVKPDFStatusCancelled = -2;
constexpr int32_t kVKPDFStatusDamaged = -3;
constexpr int32_t kVKPDFStatusDecoderError = -5;
constexpr int32_t kVKPDFStatusEncryptionError = -9;  // "ENCRYPTION ERROR"
constexpr int32_t kVKPDFStatusEndOfInput = -39;
constexpr int32_t kVKPDFStatusShortMemoryRead = 217;

// The document error id of damaged structure ("Corrupt Data").
constexpr int32_t kVKPDFErrorCorruptData = 17;

// Progress ticks between two cancel checks.
constexpr int32_t kVKPDFProgressReload = 1024;

// Bits of the document flag word.
constexpr uint32_t kVKPDFDocumentEncrypted = 1u << 10;
constexpr uint32_t kVKPDFDocumentUnlocked = 1u << 11;  // decryption active

struct VKPDFContext {
  VKPDFContext() = default;
  ~VKPDFContext();
  // The attached states are owned: a context is neither copied nor moved.
  VKPDFContext(const VKPDFContext &) = delete;
  VKPDFContext &operator=(const VKPDFContext &) = delete;

  vkReader::VKDocument *owner = nullptr;  // borrowed: the reader that owns the context
  VKUniStr1024 filePathText = {};         // the file's path

  // Set by an owner that writes finished spreads on another thread while
  // the next page is read: waits until that writing is done. Reading calls
  // it (VKPDFAwaitModel) before it looks at or changes the owner's model.
  std::function<void()> awaitModel;
  // Set while that writing may run; changes of the model that reading
  // makes without looking at the result wait in modelChangesOwed meanwhile,
  // and awaitModel makes them, in order, once the writing is done.
  bool modelInUse = false;
  std::vector<std::function<void()>> modelChangesOwed;
  // Set while the owner prepares a page ahead of the model changes its
  // conversion begins with: a change of the model then waits for the model
  // (awaitModel, which makes those first) and is made at once instead of
  // being owed.
  bool modelChangeAwaits = false;

  // Input source: a file, or bytes in memory (memoryBytes not null).
  FILE *file = nullptr;  // borrowed
  int64_t fileLength = 0;
  const uint8_t *memoryBytes = nullptr;  // borrowed
  // Where the next raw read of the input starts.
  int64_t inputPosition = 0;

  // Lexer window: bytes window[windowPosition ... windowCount - 1] are
  // still to be read. Two spare bytes keep a look-ahead inside the array.
  uint8_t window[kVKPDFWindowSize + 2] = {};
  int64_t windowPosition = 0;
  int64_t windowCount = 0;

  // File status.
  int64_t headerOffset = 0;  // position of "%PDF"
  int32_t errorCode = 0;     // sticky: while set, every reader stops
  int32_t damagedFileMark = 0;
  int32_t secondaryErrorCode = 0;
  int32_t missingObjectReported = 0;
  int32_t suppressMissingObjectReport = 0;
  int32_t xrefRecoveryFlag = 0;
  VKPDFResourceLimits limits;  // the defaults when the context was set up
  int32_t objectLimitReported = 0;
  // Object lookups in progress (an object stream found through another).
  int64_t lookupDepth = 0;

  // Cross-reference data.
  std::vector<VKPDFXRefSection> xrefSections;
  std::vector<VKPDFXRefStreamSection> xrefStreams;
  int32_t currentRevision = 0;  // of the section being read
  VKPDFScannedObjects scannedObjects;

  VKPDFDocumentInfo info;
  uint32_t documentFlags = 0;

  // Reading mode and progress.
  uint32_t readingMode = 0;
  int32_t cancelFlag = 0;
  int32_t progressCountdown = 0;
  int32_t progressReload = kVKPDFProgressReload;
  int64_t progressUnits = 0;  // advanced by VKPDFAdvanceProgress

  // Pages and page reconstruction.
  int32_t pageCount = 0;
  std::vector<VKPDFPage> pages;  // one record per page, in document order
  int32_t currentPageNumber = 0;
  VKPDFPage *currentPage = nullptr;  // borrowed: the page being read
  int32_t firstPage = 0;             // the read range, 1-based; 0 or -1 unset
  int32_t lastPage = 0;
  int32_t rangeAsked = 0;
  VKPDFPage rootRecord;            // the page-tree root's inheritable entries
  VKPDFPage nodeRecord;            // the inner node just read, whose kids inherit from it
  VKData *rootKids = nullptr;      // owned: VKPDFObjectRef
  VKData *kidsSlot = nullptr;      // owned: the /Kids of the node just read
  VKData *pageTreeRefs = nullptr;  // owned: the catalog's /Pages
  VKData *pageLabels = nullptr;    // owned: VKPDFPageLabel
  double documentPageWidth = 0;
  double documentPageHeight = 0;
  VKRect boxUnions[5];  // media, crop, trim, bleed, art
  double pageWidth = 0;
  double pageHeight = 0;
  VKMatrix basePageMatrix;
  VKMatrix initialMatrix;
  int32_t syntheticObjectNumber = -2;  // the next inline resource's number
  int32_t userUnit = 0;
  int32_t markedFlag = 0;
  int32_t producerCode = 0;  // the creating application (VKPDFApplicationCodes.h)
  uint32_t readingOptions = 0;
  uint32_t contextFlags = 0;

  // The content streams of the page being read.
  VKPDFStream contentStream;
  VKPDFObjectRef *contentCursor = nullptr;  // borrowed: the next content reference
  int32_t contentRemaining = 0;
  int32_t contentActive = 0;
  int32_t joiningContent = 0;  // moving on to the next content stream
  // Set by the content layer: moves on to the page's next content stream
  // when the current one has ended (the lexer then reads on in it); 1 when
  // it did.
  int32_t (*continueContentStreams)(VKPDFContext *context) = nullptr;
  int32_t interpretedPageCount = 0;  // pages whose content was interpreted
  int32_t convertedPageCount = 0;
  int32_t unconvertedPageCount = 0;  // pages past the conversion limit
  int32_t pageErrorCode = 0;
  int32_t documentHasText = 0;
  int32_t unresolvedGlyphCount = 0;

  // Document-level lists of the catalog.
  VKData *outlineRefs = nullptr;
  VKData *namesRefs = nullptr;
  VKData *destinationRefs = nullptr;
  VKData *formRefs = nullptr;
  VKData *markInfoRefs = nullptr;
  VKData *structureTreeRefs = nullptr;
  VKData *viewerPreferencesRefs = nullptr;
  VKData *optionalContentRefs = nullptr;
  VKData *metadataRefs = nullptr;
  VKData *outputIntentRefs = nullptr;
  VKData *jobTicketRefs = nullptr;
  VKData *enfocusRefs = nullptr;
  VKPDFObjectRef signatureStoreRef;
  // The form's /SigFlags; bit 0 (SignaturesExist) says the document is signed.
  int32_t signatureFlags = 0;
  VKUniStr32 languageText = {};  // the /Lang tag, cut to 33 units
  int32_t languageNumber = 0;

  // Optional content: the groups the default configuration turns on and off.
  VKData *optionalContentOn = nullptr;
  VKData *optionalContentOff = nullptr;
  int32_t readingConfigurations = 0;

  // The attached states (owned), and how each is released.
  VKPDFContentState *content = nullptr;
  VKPDFReconstructionState *reconstruction = nullptr;
  // Set by the attach functions: each frees its state's tables (at
  // VKPDFContextRelease) and, with destroy, the state itself (when the
  // context ends).
  void (*releaseContent)(VKPDFContext *context, bool destroy) = nullptr;
  void (*releaseReconstruction)(VKPDFContext *context, bool destroy) = nullptr;

  // Stacks and document references.
  VKPDFStream *currentStream = nullptr;
  VKData *streamStack = nullptr;
  VKData *referenceStack = nullptr;
  // Set while a read's references are watched (VKPDFStartReferenceWatch).
  VKPDFReferenceWatch *referenceWatch = nullptr;
  VKData *catalogRefs = nullptr;
  VKData *infoRefs = nullptr;
  // Object streams and /Extends.
  int32_t extendsSeen = 0;
  int32_t followExtends = 0;
  VKPDFObjectStreamCache objectStreams;
  // Decoded content streams kept for their next reading; made when the first
  // is kept.
  std::unique_ptr<VKPDFKeptStreams> keptStreams;
  // Bytes held by the recorders of streams still open (nested forms each
  // record), counted against the same budget as the kept bytes.
  int64_t keptRecordingBytes = 0;
  // Text that records copied whole point to (an image's name), each made
  // once and kept until the context ends.
  std::vector<std::unique_ptr<const std::u16string>> heldNames;

  VKPDFObjectRef currentObject;
  VKUniStr1024 token = {};
  bool tokenEndedLine = false;  // the last token ended at a line end

  VKPDFEncryption encryption;
  VKPDFPieceInformation pieceInformation;
};

// Sets up a context over a file (borrowed, positioned anywhere) or over
// bytes in memory (borrowed; file then null).
void VKPDFContextInit(VKPDFContext *context, FILE *file, const uint8_t *bytes, int64_t length);
// Releases every table of the context and leaves its pointers null. The
// records under the context own their members (references, streams, entry
// and resource lists, colour spaces, page objects) through VKRef,
// std::vector and std::unique_ptr, which free them when a record goes; so no release routine per
// record kind exists beside this tear-down, the page release and the text-block release. Releasing
// a resource list or an entry list (VKPDFResourceListRelease, VKPDFReleaseEntryList) is the release
// of their objects; a colour space's release (VKPDFColorSpaceRelease) is VKPDFColorSpaceFree;
// releasing and clearing one slot (VKPDFReleaseIfSet, VKPDFReleasePayload) is VKReleaseAndNull.
// Transparency groups are start and end records in the page's one object list, so there is no group
// tree to release (VKPDFGroupTreeRelease).
void VKPDFContextRelease(VKPDFContext *context);

// Waits until no other thread reads the owner's model any more (the
// context's awaitModel); returns at once when nothing does.
void VKPDFAwaitModel(const VKPDFContext *context);

// Makes a change of the owner's model that reading does not look at
// afterwards: at once, or while another thread reads the model, once it is
// done (before reading next looks at the model).
void VKPDFChangeModel(VKPDFContext *context, std::function<void()> change);

// Adds a read error to the owning document's error list (nothing without an
// owner), as a change of the model reading does not look at: while a spread
// is written beside the reading it waits with the changes owed.
void VKPDFAddReadError(VKPDFContext *context, int32_t level, int32_t errorID);

// The data record of the document that owns the context; null without a
// context or an owner.
VKDocumentDataRec *VKPDFOwnerData(const VKPDFContext *context);
