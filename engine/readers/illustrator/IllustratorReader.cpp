#include "engine/readers/illustrator/IllustratorReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/bytes/VKInflate.h"
#include "engine/foundation/bytes/VKZstd.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKStandardSwatches.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/readers/illustrator/IllustratorPageSpreads.h"

namespace {

constexpr int64_t kBodyCapacity = 256 * 1024;
constexpr int64_t kGrowStep = 64 * 1024;
// A payload decodes to at most this many times its own size (and never past
// the context's decoded-size setting): more is taken for a decompression
// bomb and cut.
constexpr int64_t kPayloadRatio = 1000;
// The "PDF " file type of the document's image description.
constexpr uint32_t kPDFFileType = 0x50444620;
constexpr uint32_t kImageInfoPageImage = 1u << 1;

int64_t payloadLimit(const VKPDFContext *context, int64_t inputLength) {
  const int64_t setting = context->limits.decodedStreamBytes;
  const int64_t ratio =
      inputLength > INT64_MAX / kPayloadRatio ? INT64_MAX : inputLength * kPayloadRatio;
  return std::min(setting, ratio);
}

// The inflated zlib payload (a new VKData, the caller's), at most limit
// bytes; *limited tells whether more would have come, and what was decoded
// before an error is kept. It is inflated in memory by the zlib decoder the
// PDF Flate filter uses, so the PDF reader's stream, window and error code
// are left as they were without being saved and restored.
VKData *inflatePayload(const VKData *payload, int64_t limit, bool *limited) {
  *limited = false;
  auto *body = new VKData(1, 0, kBodyCapacity, kGrowStep, false);
  // One byte past the limit tells whether the limit cuts the output.
  const int64_t wanted = limit < INT64_MAX ? limit + 1 : limit;
  int64_t produced = 0;
  if (VKInflateAppend(payload->bytes(), payload->length(), VKInflateFormat::zlib, wanted, body,
                      &produced) == VKInflateStatus::noMemory) {
    body->release();
    return nullptr;
  }
  if (produced > limit) {
    body->setCount(limit);
    *limited = true;
  }
  return body;
}

// Whether any spread holds a page item beyond its pages.
bool spreadsHoldItems(const VKDocumentDataRec &rec) {
  if (rec.spreads == nullptr) return false;
  for (int64_t index = 0; index < rec.spreads->count(); ++index) {
    const auto *spread = dynamic_cast<const VKSpread *>(rec.spreads->objectAtIndex(index));
    if (spread == nullptr || !spread->record.itemLayers) continue;
    const VKArray &layers = *spread->record.itemLayers;
    for (int64_t layer = 0; layer < layers.count(); ++layer) {
      const auto *items = dynamic_cast<const VKSpreadLayer *>(layers.objectAtIndex(layer));
      if (items != nullptr && items->record.items && items->record.items->count() > 0) return true;
    }
  }
  return false;
}

// The page spreads made for the native art, released before the PDF pages
// make their own.
void dropSpreads(VKDocumentDataRec *rec) {
  VKReleaseAndNull(&rec->spreads);
  rec->spreadCount = 0;
  rec->pageCount = 0;
  rec->currentSpread = nullptr;
}

// Drops the document's font families but those of the PDF fonts already
// read: fonts given inline in a page's resources are read with the page
// tree, before the header rebuilds the families, and their records keep
// naming their families by id without being read again.
void keepFamiliesOfReadFonts(VKPDFContext *context, VKDocumentDataRec *rec) {
  VKBinaryDict *families = rec->fontFamilies;
  if (families == nullptr) return;
  VKBinaryDict *kept = nullptr;
  const int64_t count = VKPDFCachedResourceCount(context, kVKPDFResourceFont);
  for (int64_t index = 0; index < count; ++index) {
    const auto *font =
        static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (font == nullptr || font->fontID == 0) continue;
    const auto id = static_cast<int32_t>(font->fontID);
    VKObject *family = families->objectForKey(id);
    if (family == nullptr || (kept != nullptr && kept->objectForKey(id) != nullptr)) continue;
    if (kept == nullptr) kept = new VKBinaryDict();
    kept->setObjectForKey(family, id, kVKValueTypeObject, 0);
  }
  families->release();
  rec->fontFamilies = kept;
}

}  // namespace

namespace vkReader {

IllustratorReader *IllustratorReader::create(VKFilePath *path, VKInputStream *stream,
                                             VKAppPreferences *settings) {
  return new IllustratorReader(path, stream, settings);
}

IllustratorReader::IllustratorReader(VKFilePath *path, VKInputStream *stream,
                                     VKAppPreferences *settings)
    : VKPDFDocument(path, stream, settings) {
  initFields();
}

IllustratorReader::~IllustratorReader() {
  VKReleaseAndNull(&colorList);
  VKReleaseAndNull(&fontList);
  VKReleaseAndNull(&documentFileList);
  VKReleaseAndNull(&textDocumentData);
  VKReleaseAndNull(&positionList);
  if (privateData != nullptr) {
    privateData->vectorArtEnabled = 0;
    privateData->headerText = VKRef<VKData>();
    privateData->payload = VKRef<VKData>();
  }
  VKReleaseAndNull(&bodyText);
}

void IllustratorReader::initFields() {
  VKPDFContext *pdf = context();
  pdf->readingOptions |= kVKPDFReadingIllustratorData;
  pdf->contextFlags |= kVKPDFContextNativeReader;
  if (dataRec != nullptr) dataRec->documentType = kVKDocumentTypeIllustrator;
  privateData = &pdf->pieceInformation;
  privateData->headerText = VKRef<VKData>();
  privateData->payload = VKRef<VKData>();
  // The PDF pages are the art of PDF-compatible files; the vector art of the
  // text is read only when the setting asks for it.
  privateData->vectorArtEnabled = preferences != nullptr ? preferences->vectorArtEnabled : 0;
  if (dataRec != nullptr) {
    pageWidth = dataRec->documentPreference.PageWidth;
    pageHeight = dataRec->documentPreference.PageHeight;
  }
  pageOriginX = 0;
  pageOriginY = -pageHeight / 2;
  targetResolution = 800.0;
  colorModel = 0;
  artWidth = artHeight = 0;
  cropMarks = VKRect();
  readAIThumbnail = preferences != nullptr ? preferences->readAIThumbnail : 0;
  writeAIThumbnail = preferences != nullptr ? preferences->writeAIThumbnail : 0;
}

int32_t IllustratorReader::readNativeContent() {
  int32_t status = kVKPDFStatusDamaged;
  if (dataRec == nullptr) return status;
  // The header rebuilds the swatches and the font families.
  VKReleaseAndNull(&dataRec->swatches);
  VKCreateStandardSwatches(dataRec);
  keepFamiliesOfReadFonts(context(), dataRec);
  if (loadPrivateData() == 0) return kVKPDFStatusDamaged;
  setUpPageGeometry();
  VKData *headerText = privateData->headerText.get();
  totalBytes = (headerText != nullptr ? headerText->length() : 0) +
               (bodyText != nullptr ? bodyText->length() : 0);
  progressSteps = 0;
  if (headerText != nullptr) {
    tokens.currentText = headerText;
    tokens.currentText->seek(0);
    status = readHeaderComments();
    if (status != 0) return status;
  }
  if (bodyText != nullptr) {
    tokens.currentText = bodyText;
    tokens.currentText->seek(0);
    status = readHeaderComments();
    if (status != 0) return status;
    status = readSections();
    if (status != 0) return status;
  }
  // The page spreads are made once the document data have said whether the
  // page content stays the document (then the PDF pages make them): made
  // before, a file whose XMP does not declare PDF would get them twice.
  if (dataRec->spreads == nullptr || dataRec->spreads->count() == 0) VKAddSpreadsForPDFPages(this);
  finishDocumentInfo();
  // A file saved without PDF content whose text gave no art (the vector art
  // is read only on request) would show empty pages; its PDF page carries
  // the notice Illustrator writes for such files, so the page is read
  // instead, as for a file without private data.
  if ((context()->readingOptions & kVKPDFReadingPDFCompatible) == 0 &&
      !spreadsHoldItems(*dataRec)) {
    dropSpreads(dataRec);
    return kVKPDFStatusDamaged;
  }
  return status;
}

int32_t IllustratorReader::stepReadProgress() {
  if (tokens.currentText == nullptr || totalBytes <= 0) return 0;
  const auto target = static_cast<int32_t>(static_cast<double>(tokens.currentText->position()) /
                                           static_cast<double>(totalBytes) * kProgressSteps);
  while (progressSteps < target) {
    ++progressSteps;
    if (stepProgress()) return kVKStatusCancelled;
  }
  return 0;
}

void IllustratorReader::setUpPageGeometry() {
  VKPDFContext *pdf = context();
  if (!pdf->pages.empty()) {
    pageWidth = pdf->pages.front().width;
    pageHeight = pdf->pages.front().height;
    dataRec->documentPreference.PageWidth = pageWidth;
    dataRec->documentPreference.PageHeight = pageHeight;
  }
  // The origin stays with the reader rather than in the PDF context: the
  // frame builder asks the reader for it (artOffsetX/artOffsetY), and the
  // crop marks of the header move it after this point.
  pageOriginX = 0;
  pageOriginY = -pageHeight / 2;
}

void IllustratorReader::finishDocumentInfo() {
  VKImageInfo &info = dataRec->imageInfo;
  info.valid = 1;
  info.flags |= kImageInfoPageImage;
  info.fileType = kPDFFileType;
  info.pixelWidth = VKIllustratorWholeNumber(pageWidth);
  info.pixelHeight = VKIllustratorWholeNumber(pageHeight);
  info.bitsPerChannel = 8;
  info.channelCount = 4;
  info.colorMode = colorModel == 1 ? 3 : 4;
  info.resolutionUnit = 2;
  info.horizontalResolution = targetResolution;
  info.verticalResolution = targetResolution;
  if (privateData->creatorText) {
    info.members[kVKImageInfoWriterName] =
        VKRef<VKObject>::adopt(new VKString(privateData->creatorText.get()));
  }
  info.formatVersion = 0;
}

int32_t IllustratorReader::loadPrivateData() {
  VKPDFContext *pdf = context();
  VKPDFPieceInformation &piece = *privateData;
  if (pdf->producerCode != kVKPDFApplicationIllustrator || !piece.applicationName ||
      !piece.applicationName->isEqualToCString("Illustrator") || !piece.privateData ||
      piece.headerText || piece.payload || bodyText != nullptr) {
    return 0;
  }
  VKPDFCreatePrivateDataBuffers(pdf);
  const int64_t position = VKPDFTell(pdf);
  int32_t compressionKind = kVKPDFPrivateDataPlain;
  // Every block from 1 up, in ascending order; the metadata (0) is not
  // part of the text. The blocks are taken by their numbers rather than
  // counted against the table's size: a file without /AIMetaData has one
  // entry fewer than its last block number, and counting would drop that
  // block, cutting the end of the text (or of the compressed payload).
  std::vector<int32_t> numbers;
  for (int64_t index = 0; index < piece.privateData->count(); ++index) {
    const int32_t key = piece.privateData->keyAtIndex(index);
    if (key > 0) numbers.push_back(key);
  }
  std::sort(numbers.begin(), numbers.end());
  for (int32_t number : numbers) {
    const auto *entry = dynamic_cast<const VKData *>(piece.privateData->objectForKey(number));
    if (entry == nullptr || entry->length() < static_cast<int64_t>(sizeof(VKPDFPrivateBlockRef)))
      continue;
    VKPDFPrivateBlockRef block;
    std::memcpy(&block, entry->bytes(), sizeof block);
    VKPDFReadPrivateBlock(pdf, &block, &compressionKind);
    if (VKPDFAtEnd(pdf) != 0 && pdf->cancelFlag != 0) break;
  }
  piece.privateData = VKRef<VKBinaryDict>();
  VKPDFSeek(pdf, position);
  if (piece.payload->length() == 0) std::swap(piece.headerText, piece.payload);
  if (piece.payload->length() == 0) {
    piece.payload = VKRef<VKData>();
    return 1;
  }
  if (compressionKind == kVKPDFPrivateDataPlain) {
    bodyText = piece.payload.get();
    bodyText->retain();
    piece.payload = VKRef<VKData>();
    return 1;
  }
  decodePayload(compressionKind);
  piece.payload = VKRef<VKData>();
  return 1;
}

void IllustratorReader::decodePayload(int32_t compressionKind) {
  VKPDFContext *pdf = context();
  const VKData *payload = privateData->payload.get();
  const int64_t limit = payloadLimit(pdf, payload->length());
  bool limited = false;
  if (compressionKind == kVKPDFPrivateDataZlib) {
    bodyText = inflatePayload(payload, limit, &limited);
  } else if (compressionKind == kVKPDFPrivateDataZstd) {
    bodyText = VKDecompressZstd(payload, limit, &limited);
  }
  if (limited) VKPDFReportLimitReached(pdf, "decodedStreamBytes");
}

}  // namespace vkReader
