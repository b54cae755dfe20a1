#include "bridge/facade/DSDocumentHelper.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <mutex>

#include <sys/stat.h>

#include "bridge/facade/VKReaderTable.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"
#include "engine/readers/photoshop/PhotoshopPDFPieceData.h"
#include "engine/readers/photoshop/PhotoshopTIFF.h"

std::string DSPreferencesDomain() { return VKPreferencesDomain(); }

namespace DSDocumentHelper {

namespace {

bool endsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool namedFor(const VKReaderDescriptor &descriptor, const std::string &lowerPath) {
  for (const std::string &extension : descriptor.namedExtensions) {
    if (endsWith(lowerPath, extension)) return true;
  }
  return false;
}

// What tells a file from the one that was at its path before: a rewrite
// changes its change time even when it keeps its size and modification time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified[2] = {};
  int64_t changed[2] = {};

  explicit FileIdentity(const struct stat &status)
      : device(status.st_dev),
        inode(status.st_ino),
        size(status.st_size),
        modified{status.st_mtim.tv_sec, status.st_mtim.tv_nsec},
        changed{status.st_ctim.tv_sec, status.st_ctim.tv_nsec} {}
  bool operator==(const FileIdentity &other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           std::equal(std::begin(modified), std::end(modified), std::begin(other.modified)) &&
           std::equal(std::begin(changed), std::end(changed), std::begin(other.changed));
  }
};

// The last file probed and the probes' answer for it. The file is told by
// its identity and name, not its path: it is recognised by a relative path
// when chosen and by an absolute one when read, and the types the path
// decides between are told by the name's ending.
struct LastRecognition {
  std::string name;
  std::optional<FileIdentity> identity;
  std::vector<DSDocumentTypeVersion> candidates;
};

std::string nameOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::mutex &lastRecognitionLock() {
  static std::mutex lock;
  return lock;
}

LastRecognition &lastRecognition() {
  static LastRecognition last;
  return last;
}

bool reads(const VKReaderDescriptor &descriptor, uint32_t documentType) {
  for (uint32_t type : descriptor.documentTypes) {
    if (type == documentType) return true;
  }
  return false;
}

}  // namespace

FileVersion fileVersionForCode(uint32_t documentType, int32_t code) {
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  if (descriptor != nullptr && descriptor->fileVersion != nullptr)
    return descriptor->fileVersion(code);
  return {code >> 8 & 0xFF, code & 0xFF};
}

std::optional<std::vector<DSDocumentTypeVersion>> recognizeDoc(const std::string &path) {
  // Only regular files are probed: opening a FIFO or a device could block.
  struct stat status = {};
  const bool statted = ::stat(path.c_str(), &status) == 0;
  if (statted && !S_ISREG(status.st_mode)) return std::nullopt;
  // A conversion recognises its source when it is chosen and again when it
  // is read: the probes' answer for the same, unchanged file is kept.
  const std::optional<FileIdentity> identity =
      statted ? std::optional<FileIdentity>(FileIdentity(status)) : std::nullopt;
  if (identity) {
    std::lock_guard<std::mutex> guard(lastRecognitionLock());
    const LastRecognition &last = lastRecognition();
    if (last.identity && *last.identity == *identity && last.name == nameOf(path))
      return last.candidates;
  }
  VKRef<VKFilePath> filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
  if (!stream) return std::nullopt;

  std::string lowerPath = path;
  for (char &character : lowerPath) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }

  std::vector<DSDocumentTypeVersion> candidates;
  auto probe = [&](const VKReaderDescriptor &descriptor) {
    for (const VKReaderProbe &row : descriptor.probes) {
      const int32_t code = row.probe(stream.get(), 0);
      if (code == -1) continue;
      const uint32_t documentType =
          row.typeForPath != nullptr ? row.typeForPath(lowerPath) : row.documentType;
      candidates.push_back({documentType, fileVersionForCode(documentType, code)});
    }
  };
  const auto table = VKReaderDescriptors();
  // A descriptor the file's name points to runs before the one it names.
  auto movedAhead = [&](const VKReaderDescriptor &descriptor) {
    return descriptor.precedesWhenNamed != 0 && namedFor(descriptor, lowerPath);
  };
  for (const VKReaderDescriptor *descriptor : table) {
    for (const VKReaderDescriptor *named : table) {
      if (movedAhead(*named) && reads(*descriptor, named->precedesWhenNamed)) probe(*named);
    }
    if (!movedAhead(*descriptor)) probe(*descriptor);
  }
  if (identity) {
    std::lock_guard<std::mutex> guard(lastRecognitionLock());
    lastRecognition() = {nameOf(path), identity, candidates};
  }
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
    case DSReaderColumn::conversion:
      return true;
  }
  return false;
}

namespace {

DSReaderRow rowOf(const VKReaderDescriptor &descriptor) {
  DSReaderRow row;
  row.make = descriptor.make;
  row.documentController = descriptor.documentController;
  row.takesStream = descriptor.takesStream;
  if (descriptor.layoutNames != nullptr) row.layoutNames = descriptor.layoutNames;
  if (descriptor.currentLayout != nullptr) row.currentLayout = descriptor.currentLayout;
  if (descriptor.selectLayout != nullptr) row.selectLayout = descriptor.selectLayout;
  if (descriptor.afterRead != nullptr) row.afterRead = descriptor.afterRead;
  if (descriptor.postProcess != nullptr) row.postProcess = descriptor.postProcess;
  return row;
}

// The readers of the table.
std::map<uint32_t, DSReaderRow> builtInRows() {
  // PDFs saved by Photoshop give their layers to the Photoshop reader.
  VKPDFSetPhotoshopPieceReader(&VKPDFReadPhotoshopPieceData);
  // TIFF headers and layers and placed Photoshop headers come from the
  // Photoshop reader.
  VKInstallPhotoshopServices();
  std::map<uint32_t, DSReaderRow> rows;
  for (const VKReaderDescriptor *descriptor : VKReaderDescriptors()) {
    for (uint32_t type : descriptor->documentTypes) rows[type] = rowOf(*descriptor);
  }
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

DSScopedReaderRow::~DSScopedReaderRow() {
  registerReader(documentType_, previous_.value_or(DSReaderRow{}));
}

bool readerTakesStream(uint32_t documentType) {
  const auto row = readerRow(documentType);
  return row && row->takesStream;
}

std::optional<std::string> openFailureText(const vkReader::VKDocument *reader) {
  for (const VKReaderDescriptor *descriptor : VKReaderDescriptors()) {
    if (descriptor->openFailureText == nullptr) continue;
    if (auto text = descriptor->openFailureText(reader)) return text;
  }
  return std::nullopt;
}

namespace {

vkReader::VKDocument *makeReader(const std::optional<DSReaderRow> &row,
                                 const DSReaderArguments &arguments) {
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
      VKAppPreferences::create(DSPreferencesDomain().c_str(), kDSPreferencesLibraryName));
  VKRef<VKFilePath> filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  const auto candidates = recognizeDoc(path);
  DSReaderArguments arguments;
  arguments.documentType =
      candidates && !candidates->empty() ? candidates->front().documentType : 0;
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

int64_t afterRead(uint32_t documentType, vkReader::VKDocument *document,
                  const VKAfterReadContext &context) {
  const auto row = readerRow(documentType);
  if (!row || !row->afterRead || document == nullptr) return 0;
  const int64_t status = row->afterRead(document, context);
  if (status == 0 || status == kVKStatusCancelled) return status;
  // A step that builds the content failed: a failed read, never an empty
  // document.
  return kDSReadFailed;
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
  // A row without the step (a test's fake) still gets the format's own.
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  return descriptor != nullptr && descriptor->postProcess != nullptr
             ? descriptor->postProcess(document)
             : 0;
}

namespace {

// Only formats whose descriptor knows layouts have them.
bool hasLayouts(uint32_t documentType) {
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  return descriptor != nullptr && descriptor->layoutNames != nullptr;
}

}  // namespace

std::optional<std::vector<std::string>> layoutNames(uint32_t documentType,
                                                    vkReader::VKDocument *document) {
  if (!hasLayouts(documentType)) return std::nullopt;
  const auto row = readerRow(documentType);
  if (row && row->layoutNames && document != nullptr) return row->layoutNames(document);
  return std::vector<std::string>();
}

int64_t currentLayout(uint32_t documentType, vkReader::VKDocument *document) {
  if (!hasLayouts(documentType) || document == nullptr) return 0;
  const auto row = readerRow(documentType);
  return row && row->currentLayout ? row->currentLayout(document) : 0;
}

void selectLayout(uint32_t documentType, vkReader::VKDocument *document, int64_t index) {
  if (!hasLayouts(documentType) || document == nullptr) return;
  const auto row = readerRow(documentType);
  if (row && row->selectLayout) row->selectLayout(document, index);
}

}  // namespace DSDocumentHelper
