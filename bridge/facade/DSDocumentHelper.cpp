#include "bridge/facade/DSDocumentHelper.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>

#include "bridge/facade/VKDocumentRecognizers.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/photoshop/PhotoshopPDFPieceData.h"
#include "engine/readers/photoshop/PhotoshopReader.h"
#include "engine/readers/photoshop/PhotoshopTIFF.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/images/ImageDocReader.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace DSDocumentHelper {

namespace {

bool endsWith(const std::string &text, const char *suffix) {
  const std::string tail(suffix);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

uint32_t jpegTypeForName(const std::string &lowerPath) {
  if (endsWith(lowerPath, ".jp2")) return kVKDocumentTypeJPEG2000;
  if (endsWith(lowerPath, ".jpf")) return kVKDocumentTypeJPEG2000Codestream;
  if (endsWith(lowerPath, ".jps")) return kVKDocumentTypeStereoscopicJPEG;
  if (endsWith(lowerPath, ".mpo")) return kVKDocumentTypeMultiPictureJPEG;
  return kVKDocumentTypeJPEG;
}

// JPEG 2000 data: the name tells a JPX file (".jpf") from the others.
uint32_t jpeg2000TypeForName(const std::string &lowerPath) {
  return endsWith(lowerPath, ".jpf") ? kVKDocumentTypeJPEG2000Codestream : kVKDocumentTypeJPEG2000;
}

}  // namespace

FileVersion fileVersionForCode(uint32_t documentType, int32_t code) {
  switch (documentType) {
    case kVKDocumentTypeInDesign:
      // InDesign 7.5 files report 7 x 256 + 5 x 16.
      if (code == 1872) code = 1797;
      return {code >> 8 & 0xFF, code & 0xFF};
    case kVKDocumentTypePDF:
      return {code / 100, (code % 100) / 10};
    case kVKDocumentTypePhotoshop:
    case kVKDocumentTypePhotoshopLarge:
      return {code, 0};
    default:
      return {code >> 8 & 0xFF, code & 0xFF};
  }
}

std::optional<std::vector<DSDocumentTypeVersion>> recognizeDoc(const std::string &path) {
  // Only regular files are probed: opening a FIFO or a device could block.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return std::nullopt;
  VKRef<VKFilePath> filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
  if (!stream) return std::nullopt;

  std::string lowerPath = path;
  for (char &character : lowerPath) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  const bool illustratorName = endsWith(lowerPath, ".ai") || endsWith(lowerPath, ".ait");

  std::vector<DSDocumentTypeVersion> candidates;
  auto probe = [&](int32_t (*recognizer)(VKInputStream *, int32_t), uint32_t documentType) {
    const int32_t code = recognizer(stream.get(), 0);
    if (code != -1) candidates.push_back({documentType, fileVersionForCode(documentType, code)});
  };
  probe(VKRecognizeInDesign, kVKDocumentTypeInDesign);
  probe(VKRecognizeQuarkXPress, kVKDocumentTypeQuarkXPress);
  if (illustratorName) probe(VKRecognizeIllustrator, kVKDocumentTypeIllustrator);
  probe(VKRecognizePDF, kVKDocumentTypePDF);
  if (!illustratorName) probe(VKRecognizeIllustrator, kVKDocumentTypeIllustrator);
  probe(VKRecognizePhotoshop, kVKDocumentTypePhotoshop);
  probe(VKRecognizeTIFF, kVKDocumentTypeTIFF);
  probe(VKRecognizeJPEG, jpegTypeForName(lowerPath));
  probe(VKRecognizeJPEG2000, jpeg2000TypeForName(lowerPath));
  probe(VKRecognizePNG, kVKDocumentTypePNG);
  probe(VKRecognizeGIF, kVKDocumentTypeGIF);
  probe(VKRecognizeBMP, kVKDocumentTypeBMP);
  probe(VKRecognizeIDML, kVKDocumentTypeIDML);
  probe(VKRecognizeAffinityPublisher, kVKDocumentTypeAffinityPublisher);
  probe(VKRecognizePublisher, kVKDocumentTypePublisher);
  return candidates;
}

bool DSReaderRow::serves(DSReaderColumn column) const {
  if (!make) return false;
  switch (column) {
    case DSReaderColumn::preview:
      return preview;
    case DSReaderColumn::documentController:
      return documentController;
    case DSReaderColumn::createVkDocument:
      return createVkDocument;
  }
  return false;
}

namespace {

template <typename Reader>
DSReaderRow pathReaderRow(Reader *(*create)(VKFilePath *, VKAppPreferences *)) {
  DSReaderRow row;
  row.make = [create](const DSReaderArguments &arguments) -> vkReader::VKDocument * {
    return create(arguments.path, arguments.settings);
  };
  return row;
}

vkReader::QuarkDocument *quarkOf(vkReader::VKDocument *document) {
  return dynamic_cast<vkReader::QuarkDocument *>(document);
}

DSReaderRow quarkRow() {
  DSReaderRow row = pathReaderRow(&vkReader::QuarkDocument::create);
  row.layoutNames = [](vkReader::VKDocument *document) {
    vkReader::QuarkDocument *quark = quarkOf(document);
    return quark != nullptr ? quark->layoutNames() : std::vector<std::string>();
  };
  row.currentLayout = [](vkReader::VKDocument *document) -> int64_t {
    vkReader::QuarkDocument *quark = quarkOf(document);
    return quark != nullptr ? quark->currentLayout() : 0;
  };
  row.selectLayout = [](vkReader::VKDocument *document, int64_t index) {
    vkReader::QuarkDocument *quark = quarkOf(document);
    if (quark == nullptr) return;
    quark->selectLayout(index < INT32_MIN || index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index));
  };
  // The project build needs the QuarkXPress file manager, which only its
  // reader makes; it runs on the layout the user chose.
  row.postProcess = [](vkReader::VKDocument *document) -> int64_t {
    if (document == nullptr || document->fileManager() == nullptr) return -7;
    vkReader::QuarkDocument *quark = quarkOf(document);
    return quark != nullptr ? quark->postRead(quark->currentLayout()) : -8;
  };
  return row;
}

// The readers of this build.
std::map<uint32_t, DSReaderRow> builtInRows() {
  std::map<uint32_t, DSReaderRow> rows;
  // PDFs saved by Photoshop give their layers to the Photoshop reader.
  VKPDFSetPhotoshopPieceReader(&VKPDFReadPhotoshopPieceData);
  // TIFF headers and layers and placed Photoshop headers come from the
  // Photoshop reader.
  VKInstallPhotoshopServices();
  DSReaderRow pdf;
  pdf.takesStream = true;
  pdf.make = [](const DSReaderArguments &arguments) -> vkReader::VKDocument * {
    return new vkReader::VKPDFDocument(arguments.path, arguments.stream, arguments.settings,
                                       arguments.passwordProvider);
  };
  rows[kVKDocumentTypePDF] = pdf;
  DSReaderRow illustrator;
  illustrator.takesStream = true;
  illustrator.documentController = false;
  illustrator.make = [](const DSReaderArguments &arguments) -> vkReader::VKDocument * {
    return vkReader::IllustratorReader::create(arguments.path, arguments.stream, arguments.settings);
  };
  rows[kVKDocumentTypeIllustrator] = illustrator;
  rows[kVKDocumentTypeIDML] = pathReaderRow(&vkReader::IDMLReader::create);
  rows[kVKDocumentTypeInDesign] = pathReaderRow(&vkReader::InDesignDocument::create);
  rows[kVKDocumentTypeQuarkXPress] = quarkRow();
  rows[kVKDocumentTypePublisher] = pathReaderRow(&vkReader::VK_MSPubReader::create);
  rows[kVKDocumentTypeAffinityPublisher] = pathReaderRow(&vkReader::AFPReader::create);
  rows[kVKDocumentTypePhotoshop] = pathReaderRow(&vkReader::PhotoshopReader::create);
  rows[kVKDocumentTypePhotoshopLarge] = pathReaderRow(&vkReader::PhotoshopReader::create);
  DSReaderRow image;
  image.make = [](const DSReaderArguments &arguments) -> vkReader::VKDocument * {
    return vkReader::ImageDocReader::create(arguments.path, arguments.settings, arguments.documentType);
  };
  for (uint32_t type = kVKDocumentTypeTIFF; type <= kVKDocumentTypeBMP; ++type) rows[type] = image;
  return rows;
}

std::mutex gRowsMutex;

std::map<uint32_t, DSReaderRow> &rowsLocked() {
  static std::map<uint32_t, DSReaderRow> rows = builtInRows();
  return rows;
}

}  // namespace

std::optional<DSReaderRow> readerRow(uint32_t documentType) {
  std::lock_guard lock(gRowsMutex);
  const auto &rows = rowsLocked();
  const auto found = rows.find(documentType);
  if (found == rows.end()) return std::nullopt;
  return found->second;
}

std::optional<DSReaderRow> registerReader(uint32_t documentType, DSReaderRow row) {
  std::lock_guard lock(gRowsMutex);
  auto &rows = rowsLocked();
  std::optional<DSReaderRow> previous;
  if (const auto found = rows.find(documentType); found != rows.end()) {
    previous = std::move(found->second);
    rows.erase(found);
  }
  if (row.make) rows[documentType] = std::move(row);
  return previous;
}

DSScopedReaderRow::DSScopedReaderRow(uint32_t documentType, DSReaderRow row)
    : documentType_(documentType), previous_(registerReader(documentType, std::move(row))) {}

DSScopedReaderRow::~DSScopedReaderRow() { registerReader(documentType_, previous_.value_or(DSReaderRow{})); }

bool readerTakesStream(uint32_t documentType) {
  const auto row = readerRow(documentType);
  return row && row->takesStream;
}

std::optional<std::string> openFailureText(const vkReader::VKDocument *reader) {
  const auto *publisher = dynamic_cast<const vkReader::VK_MSPubReader *>(reader);
  if (publisher != nullptr && publisher->refusedOlderFormat()) return kDSOlderPublisherText;
  return std::nullopt;
}

namespace {

vkReader::VKDocument *makeReader(const std::optional<DSReaderRow> &row, const DSReaderArguments &arguments) {
  if (!row || !row->make) return nullptr;
  if (row->takesStream && arguments.stream == nullptr) return nullptr;
  return row->make(arguments);
}

}  // namespace

vkReader::VKDocument *createReaderFor(DSReaderColumn column, const DSReaderArguments &arguments) {
  const auto row = readerRow(arguments.documentType);
  if (!row || !row->serves(column)) return nullptr;
  return makeReader(row, arguments);
}

vkReader::VKDocument *createReader(uint32_t documentType, VKFilePath *path, VKInputStream *stream,
                                   VKAppPreferences *settings,
                                   VKPDFPasswordProvider passwordProvider) {
  DSReaderArguments arguments;
  arguments.documentType = documentType;
  arguments.path = path;
  arguments.stream = stream;
  arguments.settings = settings;
  arguments.passwordProvider = std::move(passwordProvider);
  return makeReader(readerRow(documentType), arguments);
}

bool keepSourceWithDocument(vkReader::VKDocument *document, VKInputStream *stream) {
  if (document == nullptr || stream == nullptr || document->dataRec == nullptr) return false;
  VKObject *&attached = document->dataRec->attachedObject;
  if (attached == stream) return true;
  if (attached != nullptr) return false;
  attached = stream->retain();
  return true;
}

vkReader::VKDocument *createVkDocument(const std::string &path) {
  VKRef<VKAppPreferences> settings = VKRef<VKAppPreferences>::adopt(
      VKAppPreferences::create(kDSPreferencesDomain, kDSPreferencesLibraryName));
  VKRef<VKFilePath> filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  const auto candidates = recognizeDoc(path);
  DSReaderArguments arguments;
  arguments.documentType = candidates && !candidates->empty() ? candidates->front().documentType : 0;
  arguments.path = filePath.get();
  arguments.settings = settings.get();
  const auto row = readerRow(arguments.documentType);
  if (!row || !row->serves(DSReaderColumn::createVkDocument)) return nullptr;
  VKRef<VKInputStream> stream;
  if (row->takesStream) {
    stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
    if (!stream) return nullptr;
    stream->loadIntoMemory();
    arguments.stream = stream.get();
  }
  vkReader::VKDocument *reader = makeReader(row, arguments);
  // Nobody else holds the stream the reader borrows.
  if (reader != nullptr && stream && !keepSourceWithDocument(reader, stream.get())) {
    reader->release();
    return nullptr;
  }
  return reader;
}

int64_t postProcessDocument(uint32_t documentType, vkReader::VKDocument *document) {
  switch (documentType) {
    case 1:
    case 21:
    case 22:
    case 23:
      return -8;
    default:
      break;
  }
  if (documentType > kVKDocumentTypePublisher) return -8;
  const auto row = readerRow(documentType);
  if (row && row->postProcess) return row->postProcess(document);
  // A project build needs its reader's file manager.
  if (documentType == kVKDocumentTypeQuarkXPress)
    return document == nullptr || document->fileManager() == nullptr ? -7 : -8;
  return 0;
}

std::optional<std::vector<std::string>> layoutNames(uint32_t documentType, vkReader::VKDocument *document) {
  // Only QuarkXPress projects have layouts.
  if (documentType != kVKDocumentTypeQuarkXPress) return std::nullopt;
  const auto row = readerRow(documentType);
  if (row && row->layoutNames && document != nullptr) return row->layoutNames(document);
  return std::vector<std::string>();
}

int64_t currentLayout(uint32_t documentType, vkReader::VKDocument *document) {
  if (documentType != kVKDocumentTypeQuarkXPress || document == nullptr) return 0;
  const auto row = readerRow(documentType);
  return row && row->currentLayout ? row->currentLayout(document) : 0;
}

void selectLayout(uint32_t documentType, vkReader::VKDocument *document, int64_t index) {
  if (documentType != kVKDocumentTypeQuarkXPress || document == nullptr) return;
  const auto row = readerRow(documentType);
  if (row && row->selectLayout) row->selectLayout(document, index);
}

}  // namespace DSDocumentHelper
