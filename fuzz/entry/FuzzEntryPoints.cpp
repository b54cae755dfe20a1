#include "fuzz/entry/FuzzEntryPoints.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"
#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"
#include "engine/pdf/file/document/VKPDFPieceInfo.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFStreamObjectTesting.h"
#include "engine/pdf/reconstruct/VKPDFDocumentSetUp.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"
#include "engine/readers/affinity/VKAFPFileMgr.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/illustrator/IllustratorReader.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/indesign/InDesignStructureDump.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopDump.h"
#include "engine/readers/photoshop/PhotoshopPDFPieceData.h"
#include "engine/readers/photoshop/PhotoshopReader.h"
#include "engine/readers/publisher/library/OLEReader.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"
#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageDecoder.h"

namespace ardix::fuzzing {

namespace {

// Keep each run short: objects and pages beyond these are not visited.
constexpr size_t kVisitedObjects = 1000;
constexpr size_t kInterpretedPages = 64;

// Lowers the reader's limits once per process, so that a small input cannot
// spend the fuzzer's time or memory on legitimately huge content; what goes
// past them takes the same road as past the defaults.
void useFuzzingLimits() {
  static const bool done = [] {
    VKPDFResourceLimits limits = VKPDFDefaultResourceLimits();
    limits.decodedStreamBytes = int64_t{16} << 20;
    limits.imageSamples = int64_t{1} << 24;
    limits.operatorsPerPage = int64_t{1} << 20;
    VKPDFSetDefaultResourceLimits(limits);
    return true;
  }();
  static_cast<void>(done);
}

// Visits every object the cross-reference data names, decoding it when it
// is a stream. The decoded bytes are counted, not kept.
void decodeEveryStream(VKPDFContext *context) {
  size_t visited = 0;
  auto visit = [&](int32_t number, int32_t generation) {
    if (visited++ >= kVisitedObjects) return;
    VKPDFObjectRef ref;
    ref.number = number;
    ref.generation = generation;
    if (VKPDFPushReference(context, &ref)) {
      std::string decoded;
      ardix::testing::ReadStreamObject(context, ref, &decoded);
    }
    VKPDFPopReference(context, &ref);
    context->errorCode = 0;
  };
  for (const VKPDFXRefSection &section : context->xrefSections) {
    for (int32_t index = 0; index < section.count; ++index)
      visit(section.firstObject + index, section.entries[index].generation);
  }
  for (const VKPDFXRefStreamSection &section : context->xrefStreams) {
    for (const auto &[number, row] : section.objects)
      visit(number, row.type == kVKPDFXRefRowInFile ? static_cast<int32_t>(row.field3) : 0);
  }
}

// The folder the conversions of this process work in, removed at exit.
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ardix-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int readPDFObjects(const uint8_t *data, size_t size) {
  useFuzzingLimits();
  VKPDFContext context;
  VKPDFContextInit(&context, nullptr, data, static_cast<int64_t>(size));
  if (VKPDFOpenFile(&context) == 0 || !context.xrefSections.empty() ||
      !context.xrefStreams.empty()) {
    ardix::testing::readEveryObject(&context, kVisitedObjects);
    decodeEveryStream(&context);
  }
  VKPDFContextRelease(&context);
  return 0;
}

int interpretPDFPages(const uint8_t *data, size_t size) {
  useFuzzingLimits();
  VKPDFSetPhotoshopPieceReader(&VKPDFReadPhotoshopPieceData);
  auto stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4949));
  auto document = VKRef<vkReader::VKPDFDocument>::adopt(
      new vkReader::VKPDFDocument(nullptr, stream.get(), nullptr));
  VKPDFContext *context = document->context();
  if (context->errorCode != 0 || context->damagedFileMark != 0) return 0;
  VKPDFApplyImportDefaults(context);
  VKPDFBuildPageRecords(context);
  VKPDFMeasurePages(context);
  // The steps a read takes before its page loop, in its order: the
  // document set up, the default font and the glyph pre-pass, which
  // interprets every page for its text and leaves its fonts' findings to
  // the interpretation that follows. A pre-pass that fails ends the read.
  if (VKPDFSetUpDocument(context) != 0) return 0;
  VKPDFPrepareDefaultFont(context);
  if (document->checkUnknownGlyphs && VKPDFAnalyseGlyphs(context) != 0) return 0;
  VKPDFReadOutlinesAndNames(context);
  VKPDFReadAcroForms(context);
  for (size_t index = 0; index < context->pages.size() && index < kInterpretedPages; ++index) {
    VKPDFPage *page = &context->pages[index];
    VKPDFReadPage(context, page);
    // Each annotation's appearance is drawn after the page's content.
    if (std::vector<VKPDFAnnotation> *annotations = VKPDFAnnotationList(context)) {
      for (size_t at = 0; at < annotations->size() && context->errorCode == 0; ++at)
        VKPDFDrawAnnotationAppearance(context, page, &(*annotations)[at]);
    }
    VKPDFFreeAnnotationList(context);
    context->currentPage = nullptr;
    VKPDFPageReleaseObjects(page);
    if (context->errorCode != 0) break;
  }
  return 0;
}

int convertPDFToIDML(const uint8_t *data, size_t size) {
  useFuzzingLimits();
  static const WorkFolder folder;
  if (folder.path().empty()) return 0;
  const std::filesystem::path source = folder.path() / "input.pdf";
  const std::filesystem::path destination = folder.path() / "output";
  {
    std::ofstream file(source, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    if (!file) return 0;
  }
  ardix::testing::RecordingConversionDelegate delegate;
  {
    auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
        source.string(), destination.string(), ConversionTypeIDML, {}, &delegate));
    controller->prepareConversion();
  }
  // Every run ends with exactly one outcome; anything else is a fault the
  // fuzzer must see.
  if (delegate.terminals.size() != 1) std::abort();
  // The package may be written beside the source: empty the whole folder.
  std::error_code ignored;
  for (const auto &entry : std::filesystem::directory_iterator(folder.path(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}

int readInDesign(const uint8_t *data, size_t size) {
  auto stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4949));
  auto document = VKRef<vkReader::InDesignDocument>::adopt(
      vkReader::InDesignDocument::create(nullptr, nullptr));
  if (document->openFile(stream.get()) != 0) return 0;
  document->prepareToRead();
  document->read();
  const std::string description = vkReader::InDesignStructureJSON(document.get());
  static_cast<void>(description);
  return 0;
}

namespace {

// Reads the bytes with the reader of one document type as the conversion does
// once recognition has chosen it: open, prepare, read, the type's steps after
// the read and its post-processing, then closes it. The bytes go to the reader
// from memory, without recognition: the conversion's reading (DSReadDocument)
// reads a path and stops at recognition, where most mutated inputs would end
// before the reader the target exercises.
void readWithReaderOf(uint32_t documentType, uint16_t byteOrder, const uint8_t *data, size_t size) {
  auto stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), byteOrder));
  auto reader = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(documentType, nullptr, stream.get(), nullptr));
  if (!reader || reader->openFile(stream.get()) != 0) return;
  reader->prepareToRead();
  VKAfterReadContext context;
  context.stream = stream.get();
  if (reader->read() == 0 && DSDocumentHelper::afterRead(documentType, reader.get(), context) == 0)
    DSDocumentHelper::postProcessDocument(documentType, reader.get());
  reader->closeFile();
  reader->releaseDocumentData();
}

}  // namespace

int readQuarkProject(const uint8_t *data, size_t size) {
  readWithReaderOf(kVKDocumentTypeQuarkXPress, 0x4D4D, data, size);
  return 0;
}

int interpretQuarkPicture(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  vkReader::VKQuarkPreviewRequest request;
  request.formatVersion = (data[0] & 1) != 0 ? 3072 : 2816;
  request.byteOrder = 0x4949;
  request.bounds[2] = 100;
  request.bounds[3] = 100;
  vkReader::VKQuarkPictureConverter converter;
  converter.request = &request;
  converter.dataStart = data + 5;
  converter.dataLength = static_cast<int64_t>(size - 5);
  converter.dataEnd = data + size;
  converter.imageDataSize = static_cast<int32_t>(data[1] | data[2] << 8 | data[3] << 16 |
                                                 static_cast<uint32_t>(data[4] & 0x7F) << 24);
  vkReader::VKQuarkInterpretVectorPicture(&converter, converter.dataStart);
  return 0;
}

int readPublisher(const uint8_t *data, size_t size) {
  readWithReaderOf(kVKDocumentTypePublisher, 0x4949, data, size);
  return 0;
}

int readAffinity(const uint8_t *data, size_t size) {
  // A small input may not decode to more than the fuzzer's memory allows.
  gAffinityMaxDataBytes = int64_t{64} << 20;
  readWithReaderOf(kVKDocumentTypeAffinityPublisher, 0x4949, data, size);
  return 0;
}

int readPhotoshop(const uint8_t *data, size_t size) {
  // A small input may not claim pixels enough to exhaust the fuzzer's memory.
  const int64_t maxPixels = gPhotoshopMaxPixels;
  gPhotoshopMaxPixels = int64_t{1} << 24;
  auto reader =
      VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4D4D));
  if (reader->openFile(stream.get()) == 0) {
    reader->prepareToRead();
    const int32_t status = reader->read();
    PhotoshopRecordJSON(*reader);
    if (status == 0) VKBuildImageDocumentModel(reader.get(), 1);
    reader->closeFile();
  }
  gPhotoshopMaxPixels = maxPixels;
  return 0;
}

int readCompoundFile(const uint8_t *data, size_t size) {
  auto *bytes = new VKData(data, static_cast<int64_t>(size));
  auto *reader = new OLEReader();
  if (OLEReader::hasSignature(bytes) && reader->openContainer(bytes) == 0) {
    for (const std::string &path : reader->streamPaths()) {
      VKData *stream = reader->readStream(path.c_str());
      if (stream != nullptr) stream->release();
    }
  }
  reader->release();
  bytes->release();
  return 0;
}

int readIllustratorText(const uint8_t *data, size_t size) {
  vkReader::IllustratorReader *reader =
      vkReader::IllustratorReader::create(nullptr, nullptr, nullptr);
  reader->readAIThumbnail = 1;
  reader->privateData->vectorArtEnabled = 1;
  reader->bodyText = new VKData(data, static_cast<int64_t>(size));
  reader->tokens.currentText = reader->bodyText;
  reader->totalBytes = static_cast<int64_t>(size);
  if (reader->readHeaderComments() == 0) reader->readSections();
  reader->release();
  return 0;
}

int decodeImage(const uint8_t *data, size_t size) {
  const std::optional<ardix::platform::BitmapImage> whole =
      ardix::platform::DecodeImage(data, size);
  if (!whole || whole->width < 1 || whole->height < 1) return 0;
  // A few bytes may describe a picture near the decoders' size limit (a
  // run-length BMP): it is decoded once, not three times.
  constexpr int64_t kLargestReread = int64_t{1} << 22;
  if (int64_t{whole->width} * whole->height > kLargestReread) return 0;
  // The same data read smaller, as a page drawn at a low resolution reads
  // it: the reduced JPEG and TIFF roads, to a size the last byte picks.
  const int32_t divisor = 2 + data[size - 1] % 7;
  ardix::platform::DecodeImageAtLeast(data, size, whole->width / divisor + 1,
                                      whole->height / (9 - divisor) + 1);
  ardix::platform::DecodeImageSurfaceAtLeast(data, size, whole->width / (divisor + 1) + 1,
                                             whole->height / divisor + 1);
  return 0;
}

namespace {

constexpr int32_t kFilterKinds[] = {
    kVKPDFFilterFlate, kVKPDFFilterFlateRaw,  kVKPDFFilterASCII85,  kVKPDFFilterASCIIHex,
    kVKPDFFilterLZW,   kVKPDFFilterLZWDetect, kVKPDFFilterRunLength};
constexpr int32_t kFilterKindCount = sizeof kFilterKinds / sizeof kFilterKinds[0];
// Keeps every run short: decoded data beyond this is cut, as a document's
// limit would cut it.
constexpr int64_t kDecodedLimit = 1 << 20;

}  // namespace

int decodeFilterChain(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  stream.decodedLimit = kDecodedLimit;
  const uint8_t choice = data[0];
  // Bits 0-2 the first filter, bits 3-5 a second one when bit 6 is set,
  // bit 7 /EarlyChange 0.
  VKPDFStreamAddFilter(&stream, kFilterKinds[(choice & 0x07) % kFilterKindCount]);
  if ((choice & 0x40) != 0)
    VKPDFStreamAddFilter(&stream, kFilterKinds[((choice >> 3) & 0x07) % kFilterKindCount]);
  stream.parameters.earlyChange = (choice & 0x80) != 0 ? 0 : 1;
  const int64_t chunkSize = 1 + data[1] % 64;
  std::string raw(reinterpret_cast<const char *>(data + 2), size - 2);
  uint8_t window[kVKPDFBlockSize + 2];
  int64_t windowPosition = kVKPDFBlockSize;
  VKPDFOpenFilterChain(&stream, std::make_unique<ardix::testing::ChunkedSource>(raw, chunkSize),
                       window, kVKPDFBlockSize, &windowPosition, static_cast<int64_t>(raw.size()));
  while (VKPDFReadFilteredBlock(&stream) == 0) {
  }
  VKPDFFreeFilterChain(&stream);
  return 0;
}

const char *const kIDMLFuzzParts[] = {
    "mimetype",
    "designmap.xml",
    "Resources/Fonts.xml",
    "Resources/Graphic.xml",
    "Resources/Preferences.xml",
    "Resources/Styles.xml",
    "XML/Tags.xml",
    "XML/BackingStory.xml",
    "META-INF/metadata.xml",
    "MasterSpreads/MasterSpread_u1.xml",
    "Spreads/Spread_u1.xml",
    "Stories/Story_u1.xml",
};
const size_t kIDMLFuzzPartCount = std::size(kIDMLFuzzParts);

int readIDMLPart(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const bool limited = [] {
    VKIDMLReadLimits limits = VKIDMLDefaultReadLimits();
    limits.capturedBytes = int64_t{16} << 20;
    VKIDMLSetDefaultReadLimits(limits);
    return true;
  }();
  static_cast<void>(limited);
  const size_t selector = data[0] % (kIDMLFuzzPartCount + 2);
  const uint8_t *bytes = data + 1;
  const size_t count = size - 1;
  auto reader = VKRef<vkReader::IDMLReader>::adopt(vkReader::IDMLReader::create(nullptr, nullptr));
  if (selector < kIDMLFuzzPartCount) {
    reader->readPartFromBytes(kIDMLFuzzParts[selector], bytes, count);
    return 0;
  }
  // A style element read through the schema, its Properties included, or a
  // Properties block on its own.
  VKInitDocumentDefaults(reader->dataRec);
  reader->setToken("ParagraphStyle");
  const VKIDMLSchemaEntry *entries = VKIDMLSchemaElement(reader->tokenAsElementKind());
  auto attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  reader->startMemoryPart("Resources/Styles.xml", bytes, count);
  if (selector == kIDMLFuzzPartCount) {
    reader->readSchemaElement(attributes.get(), entries, "ParagraphStyle", false, false);
  } else {
    reader->readToken(vkReader::IDMLReader::kTokenName);
    reader->applyProperties(attributes.get(), "ParagraphStyle", entries);
  }
  return 0;
}

}  // namespace ardix::fuzzing
