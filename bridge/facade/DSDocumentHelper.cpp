#include "bridge/facade/DSDocumentHelper.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>

#include <sys/stat.h>

#include "bridge/facade/VKReaderTable.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentTypes.h"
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
  uint64_t tableGeneration = 0;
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

namespace {

FileVersion versionOf(const VKReaderDescriptor *descriptor, int32_t code) {
  if (descriptor != nullptr && descriptor->fileVersion != nullptr)
    return descriptor->fileVersion(code);
  return {code >> 8 & 0xFF, code & 0xFF};
}

}  // namespace

FileVersion fileVersionForCode(uint32_t documentType, int32_t code) {
  return versionOf(VKReaderDescriptorFor(documentType), code);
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
    if (last.identity && *last.identity == *identity && last.name == nameOf(path) &&
        last.tableGeneration == VKReaderTableGeneration())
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
  // Each row probes once, though a row put in place ahead of the table may
  // read a type another row reads too.
  std::vector<const VKReaderDescriptor *> probed;
  auto probe = [&](const VKReaderDescriptor &descriptor) {
    if (std::find(probed.begin(), probed.end(), &descriptor) != probed.end()) return;
    probed.push_back(&descriptor);
    for (const VKReaderProbe &row : descriptor.probes) {
      const int32_t code = row.probe(stream.get(), 0);
      if (code == -1) continue;
      const uint32_t documentType =
          row.typeForPath != nullptr ? row.typeForPath(lowerPath) : row.documentType;
      // The row whose probe answered tells what its code stands for.
      candidates.push_back({documentType, versionOf(&descriptor, code)});
    }
  };
  const uint64_t generation = VKReaderTableGeneration();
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
    lastRecognition() = {nameOf(path), identity, generation, candidates};
  }
  return candidates;
}

const VKReaderDescriptor *readerDescriptor(uint32_t documentType) {
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  return descriptor != nullptr && descriptor->make ? descriptor : nullptr;
}

bool serves(const VKReaderDescriptor &descriptor, DSReaderColumn column) {
  if (!descriptor.make) return false;
  switch (column) {
    case DSReaderColumn::documentController:
      return descriptor.documentController;
    case DSReaderColumn::preview:
    case DSReaderColumn::createVkDocument:
    case DSReaderColumn::conversion:
      return true;
  }
  return false;
}

bool readerTakesStream(uint32_t documentType) {
  const VKReaderDescriptor *descriptor = readerDescriptor(documentType);
  return descriptor != nullptr && descriptor->takesStream;
}

std::optional<std::string> openFailureText(const vkReader::VKDocument *reader) {
  for (const VKReaderDescriptor *descriptor : VKReaderDescriptors()) {
    if (descriptor->openFailureText == nullptr) continue;
    if (auto text = descriptor->openFailureText(reader)) return text;
  }
  return std::nullopt;
}

namespace {

vkReader::VKDocument *makeReader(const VKReaderDescriptor *descriptor,
                                 const DSReaderArguments &arguments) {
  if (descriptor == nullptr || !descriptor->make) return nullptr;
  if (descriptor->takesStream && arguments.stream == nullptr) return nullptr;
  return descriptor->make(arguments);
}

}  // namespace

vkReader::VKDocument *createReaderFor(DSReaderColumn column, const DSReaderArguments &arguments) {
  const VKReaderDescriptor *descriptor = readerDescriptor(arguments.documentType);
  if (descriptor == nullptr || !serves(*descriptor, column)) return nullptr;
  return makeReader(descriptor, arguments);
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
  return makeReader(readerDescriptor(documentType), arguments);
}

bool keepSourceWithDocument(vkReader::VKDocument *document, VKInputStream *stream) {
  if (document == nullptr || stream == nullptr || document->dataRec == nullptr) return false;
  VKObject *&attached = document->dataRec->attachedObject;
  if (attached == stream) return true;
  if (attached != nullptr) return false;
  attached = stream->retain();
  return true;
}

namespace {

// The JPEG 2000 kinds and the stereoscopic and multi-picture JPEGs open in a
// window or a conversion only, never as a placed image's linked document.
bool opensAsLinkedDocument(uint32_t documentType) {
  switch (documentType) {
    case kVKDocumentTypeJPEG2000:
    case kVKDocumentTypeJPEG2000Codestream:
    case kVKDocumentTypeStereoscopicJPEG:
    case kVKDocumentTypeMultiPictureJPEG:
      return false;
    default:
      return true;
  }
}

}  // namespace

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
  const VKReaderDescriptor *descriptor = readerDescriptor(arguments.documentType);
  if (descriptor == nullptr || !serves(*descriptor, DSReaderColumn::createVkDocument) ||
      !opensAsLinkedDocument(arguments.documentType))
    return nullptr;
  VKRef<VKInputStream> stream;
  if (descriptor->takesStream) {
    stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
    if (!stream) return nullptr;
    stream->loadIntoMemory();
    arguments.stream = stream.get();
  }
  vkReader::VKDocument *reader = makeReader(descriptor, arguments);
  // Nobody else holds the stream the reader borrows.
  if (reader != nullptr && stream && !keepSourceWithDocument(reader, stream.get())) {
    reader->release();
    return nullptr;
  }
  return reader;
}

int64_t afterRead(uint32_t documentType, vkReader::VKDocument *document,
                  const VKAfterReadContext &context) {
  const VKReaderDescriptor *descriptor = readerDescriptor(documentType);
  if (descriptor == nullptr || !descriptor->afterRead || document == nullptr) return 0;
  const int64_t status = descriptor->afterRead(document, context);
  if (status == 0 || status == kVKStatusCancelled) return status;
  // A step that builds the content failed: a failed read, never an empty
  // document.
  return kDSReadFailed;
}

int64_t postProcessDocument(uint32_t documentType, vkReader::VKDocument *document) {
  // Only the row that reads the type knows what finishes its documents.
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  if (descriptor == nullptr) {
    // An unknown type and the EPS and SVG kinds, which no row reads, have
    // nothing to finish; any other type is not one this build knows.
    const bool nothingToFinish = documentType == kVKDocumentTypeUnknown ||
                                 documentType == kVKDocumentTypeEPS ||
                                 documentType == kVKDocumentTypeSVG;
    return nothingToFinish ? 0 : kVKStatusNoFileManager;
  }
  return descriptor->postProcess ? descriptor->postProcess(document) : 0;
}

namespace {

// Only formats whose descriptor knows layouts have them.
bool hasLayouts(uint32_t documentType) {
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  return descriptor != nullptr && descriptor->layoutNames;
}

}  // namespace

std::optional<std::vector<std::string>> layoutNames(uint32_t documentType,
                                                    vkReader::VKDocument *document) {
  if (!hasLayouts(documentType)) return std::nullopt;
  if (document == nullptr) return std::vector<std::string>();
  return VKReaderDescriptorFor(documentType)->layoutNames(document);
}

int64_t currentLayout(uint32_t documentType, vkReader::VKDocument *document) {
  if (!hasLayouts(documentType) || document == nullptr) return 0;
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  return descriptor->currentLayout ? descriptor->currentLayout(document) : 0;
}

void selectLayout(uint32_t documentType, vkReader::VKDocument *document, int64_t index) {
  if (!hasLayouts(documentType) || document == nullptr) return;
  const VKReaderDescriptor *descriptor = VKReaderDescriptorFor(documentType);
  if (descriptor->selectLayout) descriptor->selectLayout(document, index);
}

}  // namespace DSDocumentHelper
