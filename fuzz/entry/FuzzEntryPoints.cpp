#include "fuzz/entry/FuzzEntryPoints.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "engine/readers/affinity/VKAFPFileMgr.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"
#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"
#include "engine/pdf/file/document/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFStreamObjectTesting.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"
#include "engine/readers/indesign/InDesignStructureDump.h"
#include "engine/model/VKDocument.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/photoshop/PhotoshopPDFPieceData.h"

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
  if (VKPDFOpenFile(&context) == 0 || !context.xrefSections.empty() || !context.xrefStreams.empty()) {
    ardix::testing::readEveryObject(&context, kVisitedObjects);
    decodeEveryStream(&context);
  }
  VKPDFContextRelease(&context);
  return 0;
}

int interpretPDFPages(const uint8_t *data, size_t size) {
  useFuzzingLimits();
  VKPDFSetPhotoshopPieceReader(&VKPDFReadPhotoshopPieceData);
  auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4949));
  auto document = VKRef<vkReader::VKPDFDocument>::adopt(new vkReader::VKPDFDocument(nullptr, stream.get(), nullptr));
  VKPDFContext *context = document->context();
  if (context->errorCode != 0 || context->damagedFileMark != 0) return 0;
  VKPDFApplyImportDefaults(context);
  VKPDFBuildPageRecords(context);
  VKPDFMeasurePages(context);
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
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(source.string(), destination.string(), ConversionTypeIDML, {}, &delegate));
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
  auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4949));
  auto document = VKRef<vkReader::InDesignDocument>::adopt(vkReader::InDesignDocument::create(nullptr, nullptr));
  if (document->openFile(stream.get()) != 0) return 0;
  document->prepareToRead();
  document->read();
  const std::string description = vkReader::InDesignStructureJSON(document.get());
  static_cast<void>(description);
  return 0;
}

int readQuarkProject(const uint8_t *data, size_t size) {
  VKRef<VKInputStream> stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4D4D));
  VKRef<vkReader::VKDocument> reader = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypeQuarkXPress, nullptr, stream.get(), nullptr));
  if (!reader || reader->openFile(stream.get()) != 0) return 0;
  reader->prepareToRead();
  if (reader->read() == 0) DSDocumentHelper::postProcessDocument(kVKDocumentTypeQuarkXPress, reader.get());
  reader->closeFile();
  reader->releaseDocumentData();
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
  VKRef<VKInputStream> stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4949));
  VKRef<vkReader::VKDocument> reader = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypePublisher, nullptr, stream.get(), nullptr));
  if (!reader || reader->openFile(stream.get()) != 0) return 0;
  reader->prepareToRead();
  if (reader->read() == 0) DSDocumentHelper::postProcessDocument(kVKDocumentTypePublisher, reader.get());
  reader->closeFile();
  reader->closeFile();
  reader->releaseDocumentData();
  return 0;
}

int readAffinity(const uint8_t *data, size_t size) {
  // A small input may not decode to more than the fuzzer's memory allows.
  gAffinityMaxDataBytes = int64_t{64} << 20;
  VKRef<VKInputStream> stream =
      VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4949));
  VKRef<vkReader::VKDocument> reader = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypeAffinityPublisher, nullptr, stream.get(), nullptr));
  if (!reader || reader->openFile(stream.get()) != 0) return 0;
  reader->prepareToRead();
  reader->read();
  reader->closeFile();
  reader->releaseDocumentData();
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
