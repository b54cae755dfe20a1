#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

#include <utility>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFOpenFile.h"
#include "engine/pdf/file/security/VKPDFRememberedPasswords.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFPagePreviews.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"

namespace {

// InDesign 20.0 in the major x 256 + minor code.
constexpr double kTargetVersion = 5120.0;
constexpr uint32_t kDocumentFlagBit7 = 0x80;
constexpr uint32_t kDocumentFlagBit26 = 0x04000000;
constexpr uint32_t kRunMatchFlagsAll = (1u << 23) - 1;
constexpr uint32_t kRunMatchFlagBit4 = 1u << 4;
constexpr double kReconstructionValue = 200.0;
// Segment lists a document keeps whole before it packs the rest.
constexpr int64_t kWholeStorySegmentBytes = 8 * 1024 * 1024;

}  // namespace

void VKPDFInitRunMatchFlags(VKPDFContext *context) {
  context->reconstruction->runMatchFlags = kRunMatchFlagsAll & ~kRunMatchFlagBit4;
}

void VKPDFReleaseAfterRead(VKPDFContext *context) {
  if (context == nullptr) return;
  // Every page is read: the images and forms the pages drew are not needed
  // while the document is written (fonts stay for the glyph editor). The
  // small lists the read leaves behind (colours, annotation records) go with
  // the context when the document is released.
  VKPDFReleaseResourceCache(context, kVKPDFResourceXObject);
  context->pieceInformation = VKPDFPieceInformation();
}

namespace vkReader {

// The context is set up here, in the order of the reading steps; there is no
// separate initialisation routine (initPDFDocument) to run after
// construction.
VKPDFDocument::VKPDFDocument(VKFilePath *path, VKInputStream *stream, VKAppPreferences *settings,
                             VKPDFPasswordProvider passwordProvider)
    : VKDocument(path, settings, kVKDocumentTypePDF), path_(path), stream_(stream) {
  context_.owner = this;
  VKPDFAttachReconstructionState(&context_);
  dataRec->inDesignVersion = kTargetVersion;
  if (path != nullptr) {
    path->getUniPath(&context_.filePathText);
    dataRec->creationTime = dataRec->fileCreationTime;
    dataRec->modificationTime = dataRec->fileModificationTime;
  }
  preferences->previews = 1;
  preferences->linktolores = 1;
  dataRec->documentFlags |= kDocumentFlagBit7;

  FILE *file = nullptr;
  const uint8_t *bytes = nullptr;
  int64_t length = 0;
  if (stream != nullptr) {
    stream->seek(0);
    file = stream->fileHandle();
    bytes = stream->currentBytes();
    length = stream->length();
  }
  VKPDFContextInit(&context_, file, bytes, length);
  context_.awaitModel = [this] { awaitSpreadWriting(); };
  VKPDFInitRunMatchFlags(&context_);
  VKPDFRecallPasswords(&context_.encryption);
  context_.encryption.passwordProvider = std::move(passwordProvider);
  dataRec->documentFlags &= ~kDocumentFlagBit26;

  if (stream == nullptr || VKPDFOpenFile(&context_) != 0) {
    if (context_.errorCode == 0 && context_.cancelFlag == 0)
      context_.errorCode = kVKPDFStatusDamaged;
    return;
  }
  version_ = context_.info.version;
  VKPDFReadDocumentStructure(&context_);
}

VKPDFDocument::~VKPDFDocument() {
  endSpreadWriting();
  VKPDFContextRelease(&context_);
}

void VKPDFDocument::adjustDefaults() { VKPDFApplyImportDefaults(&context_); }

int64_t VKPDFDocument::prepareToRead() {
  pageCounts_[0] = pageCounts_[1] = context_.pageCount;
  dataRec->pageCount = context_.pageCount;
  const int64_t total = 2 * static_cast<int64_t>(context_.pageCount) + 2;
  dataRec->progressTotal = total;
  dataRec->progressDone = 0;
  return total;
}

int32_t VKPDFDocument::read() {
  if (dataRec == nullptr || context_.damagedFileMark != 0) return kVKPDFStatusDamaged;
  // An encryption the handler cannot open is reported as such, not as a
  // cancellation: the conversion road tells the user why nothing was read.
  if (context_.errorCode == kVKPDFStatusEncryptionError) return kVKPDFStatusEncryptionError;
  // A file the constructor could not open left its error code: nothing to read.
  if (context_.errorCode != 0 && context_.cancelFlag == 0) return kVKPDFStatusDamaged;
  if (stepProgress()) return kVKPDFStatusCancelled;
  startReading(true);
  // Stories are written, not read, after the pages: their segment lists
  // stay packed until the writer reaches them, once the lists kept whole
  // hold this many bytes.
  dataRec->storySegmentsOnDemand = true;
  dataRec->wholeStorySegmentBytes = kWholeStorySegmentBytes;
  context_.reconstruction->reconstructionValue = kReconstructionValue;

  // The page driver chooses the default font of the text once the document's
  // swatches and styles are set up, before the first page is converted.
  int32_t status = VKPDFReadDocumentPages(&context_);
  endSpreadWriting();
  if (status == 0 && context_.cancelFlag != 0) status = kVKPDFStatusCancelled;
  if (status == 0 && (context_.errorCode != 0 || context_.secondaryErrorCode != 0)) {
    status = kVKPDFStatusDamaged;
  }
  if (status == 0) {
    VKPDFFinishDocument(&context_);
    finishReading();
  }
  VKPDFRememberPasswords(&context_.encryption);
  VKPDFReleaseAfterRead(&context_);
  if (status == 0 && stepProgress()) return kVKPDFStatusCancelled;
  return status;
}

int32_t VKPDFDocument::collectImages() { return VKPDFCollectPagePreviews(&context_) ? 1 : 0; }

int32_t VKPDFDocument::readNativeContent() { return kVKPDFStatusDamaged; }

}  // namespace vkReader
