#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageFileSession.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/strings/VKBase64.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKPrintableText.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/zip/VKZipArchive.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKWrittenSpreads.h"
#include "engine/model/text/VKStorySupport.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char *kMakerName = "Norvane";
constexpr const char *kDefaultApplicationName = "DEZuvadudeDar";
constexpr const char *kDefaultApplicationVersion = "1.0b47";
constexpr const char *kTemporarySuffix = ".partial";

std::string textOrDefault(const VKString *text, const char *fallback) {
  if (text == nullptr || text->length() == 0) return fallback;
  return std::string(text->cString(), static_cast<size_t>(text->length()));
}

// The Base64 form of the text, or the text itself when it has none.
std::string base64Text(const std::string &text) {
  VKRef<VKData> encoded =
      VKRef<VKData>::adopt(VKBase64Encode(text.data(), static_cast<int64_t>(text.size())));
  if (!encoded) return text;
  return std::string(reinterpret_cast<const char *>(encoded->bytes()),
                     static_cast<size_t>(encoded->length()));
}

std::string applicationName(const VKDocumentDataRec *record) {
  return textOrDefault(record ? record->applicationName : nullptr, kDefaultApplicationName);
}

std::string applicationVersion(const VKDocumentDataRec *record) {
  return textOrDefault(record ? record->applicationVersion : nullptr, kDefaultApplicationVersion);
}

}  // namespace

int32_t IDMLWriter::write(VKFilePath *sourcePath, VKFilePath *destination, VKString *suffix) {
  const int32_t status = preparePackagePath(sourcePath, destination, suffix);
  if (status != 0) return status;
  if (!context.outputFolder->exists()) context.outputFolder->createDirectory();
  if (!context.outputFolder->exists()) return kIDMLStatusCannotCreate;
  return writePackage();
}

int32_t IDMLWriter::preparePackagePath(VKFilePath *sourcePath, VKFilePath *destination,
                                       VKString *suffix) {
  if (destination == nullptr) return kIDMLStatusCannotCreate;
  if (destination->hasExtension("idml")) {
    context.outputFolder = VKRef<VKFilePath>::adopt(destination->parentPath(true));
  } else {
    context.outputFolder = VKRef<VKFilePath>::retain(destination);
  }
  if (!context.outputFolder) return kIDMLStatusCannotCreate;
  if (makePackageFileName(sourcePath, suffix) != 0 || !packagePath) {
    return kIDMLStatusCannotCreate;
  }
  return 0;
}

int32_t IDMLWriter::makePackageFileName(VKFilePath *sourcePath, VKString *suffix) {
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString(0, 64, 64));
  if (sourcePath != nullptr) sourcePath->appendFileNameTo(name.get(), true);
  if (suffix != nullptr) {
    // The suffix is a layout name: it must not leave the output folder or
    // bring control characters into the file name.
    const char *text = suffix->cString();
    for (int64_t index = 0; text != nullptr && index < suffix->length(); ++index) {
      const auto byte = static_cast<unsigned char>(text[index]);
      name->appendChar(byte == '/' || byte < 0x20 || byte == 0x7F ? '_' : static_cast<char>(byte));
    }
  }
  name->appendCString(".idml");
  packagePath = VKRef<VKFilePath>();
  if (context.outputFolder && name->cString() != nullptr) {
    packagePath = VKRef<VKFilePath>::adopt(
        context.outputFolder->pathByAppendingComponent(name->cString(), false));
  }
  return 0;
}

int32_t IDMLWriter::writePackage() {
  if (spreadsAheadBegun) {
    // The spreads written ahead began the image names and session; their
    // Self values come back when the spreads' turn comes, and their
    // pictures' files are the package's from then on.
    aheadSelves.absorb(context.writtenSelves, nullptr);
  } else {
    VKResetExtractedImageCounter();
    context.writtenSelves.clear();
    context.duplicateSelf.clear();
  }
  stampDocumentVersion(documentData);
  if (!packagePath || packagePath->UTF8String() == nullptr) return kIDMLStatusCannotCreate;

  const std::string finalName = packagePath->UTF8String();
  const std::string temporaryName = finalName + kTemporarySuffix;
  VKRef<VKFilePath> temporaryPath =
      VKRef<VKFilePath>::adopt(new VKFilePath(temporaryName, false, false));

  int32_t status = 0;
  packageStream = VKRef<VKOutputStream>::adopt(temporaryPath->openOutputStream());
  if (!packageStream) {
    writeError_ = errno != 0 ? errno : EIO;
    return kIDMLStatusCannotCreate;
  }
  archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
  archive->setOutputStream(packageStream.get());
  // Entries are deflated on worker threads while the next ones are made.
  archive->setCompressionThreads(VKZipArchive::defaultCompressionThreads());
  // The package's image files are made ahead while the parts before the
  // spreads are written; the session ends with the package.
  if (!context.imageFiles) {
    context.imageFiles =
        std::make_unique<VKImageFileSession>(VKImageFileSession::defaultThreadCount());
  }
  spreadWriter->planImageFiles();
  if (context.releaseWrittenSpreads) VKReleaseItemKindLists(documentData);

  if (document != nullptr && document->stepProgress()) status = kIDMLStatusCancelled;
  if (status == 0) {
    if (document != nullptr) {
      char progressText[kVKCStringBufferSize];
      VKLocalizedCString(&kVKLocalizedWritingIDML, progressText);
      document->reportProgressText(progressText);
    }
    const std::function<int32_t()> parts[] = {
        [this] { return writeMimetype(); },
        [this] { return writeMetaInf(); },
        [this] { return writeResources(); },
        [this] { return writeTags(); },
        [this] { return storyWriter->writeBackingStoryAndMapping(); },
        [this] { return spreadWriter->writeMasterSpreads(); },
        [this] {
          restoreAheadSelves();
          return spreadWriter->writeSpreads();
        },
        [this] { return storyWriter->writeStories(); },
        [this] { return designmapWriter->writeDesignmap(); },
    };
    for (const auto &part : parts) {
      status = part();
      if (status != 0) break;
    }
    if (status == 0) writeCreatorStamp();
  }
#ifndef NDEBUG
  // The package gave the second element a Self of its own; a debug build
  // says so, since a writer that makes the same Self twice is at fault.
  if (status == 0 && !context.duplicateSelf.empty()) {
    std::fprintf(stderr, "IDML writer: Self \"%s\" met twice in %s\n",
                 VKPrintableText(context.duplicateSelf).c_str(),
                 VKPrintableText(finalName).c_str());
  }
#endif
  if (status == 0 && document != nullptr && document->stepProgress()) {
    status = kIDMLStatusCancelled;
  }

  // Copies of earlier equal pictures finish on a thread of their own, after
  // their spreads named them: one that could be neither copied nor made
  // again leaves a link to no file, so the package fails rather than
  // passing for whole.
  if (context.imageFiles && context.imageFiles->finishFiles() != 0 && status == 0)
    status = kIDMLStatusCannotCreate;
  context.imageFiles.reset();
  if (status == 0 && archive->close() != 0) {
    // An entry written late fails the package with its own write status, as
    // its part would have when written as it was made.
    status =
        archive->keptEntryFailure() != 0 ? archive->keptEntryFailure() : kIDMLStatusCannotCreate;
  }
  archive = VKRef<VKZipArchive>();
  dropHeldParts();
  // Why the package could not be written, in the system's words later.
  if (status != 0 && status != kIDMLStatusCancelled && packageStream)
    writeError_ = packageStream->errorNumber();
  packageStream = VKRef<VKOutputStream>();
  // The package takes its name only when nothing has it (a file or link of
  // the user's stays): otherwise the next free "name_1.idml", ...
  std::optional<std::string> placed;
  if (status == 0) {
    placed = ardix::platform::RenameItemToFreeName(temporaryName, finalName, &writeError_);
    if (!placed) status = kIDMLStatusCannotCreate;
  }
  if (status != 0) {
    temporaryPath->removeFile();
    // A package that failed before its spreads leaves no picture files.
    discardSpreadsAhead();
    return status;
  }
  packagePath = VKRef<VKFilePath>::adopt(new VKFilePath(*placed, false, false));
  if (document != nullptr) document->setFilePath(packagePath.get());
  return 0;
}

void IDMLWriter::stampDocumentVersion(VKDocumentDataRec *record) {
  if (record == nullptr) return;
  // The version texts of a new document set the record's flag too, so the
  // stamp's own key tells whether the record has it.
  const std::string key = applicationName(record);
  for (int64_t index = 0; record->keyValues && index < record->keyValues->count(); ++index) {
    const auto *entry = static_cast<const VKKeyValue *>(record->keyValues->objectAtIndex(index));
    if (entry && entry->record.Key && entry->record.Key->isEqualToCString(key.c_str())) return;
  }
  record->versionStamped = 1;
  if (record->keyValues == nullptr) record->keyValues = new VKArray();
  VKRef<VKKeyValue> entry = VKRef<VKKeyValue>::adopt(new VKKeyValue());
  entry->record.Key = VKRef<VKString>::adopt(new VKString(key.c_str()));
  entry->record.Value =
      VKRef<VKString>::adopt(new VKString(base64Text(applicationVersion(record)).c_str()));
  record->keyValues->addObject(entry.get());
}

int32_t IDMLWriter::writeCreatorStamp() {
  return writePackageEntry(nullptr, "idmlcreator", true,
                           [this] { return writeCreatorStampContent(); });
}

int32_t IDMLWriter::writeCreatorStampContent() {
  writeString(kMakerName);
  writeString(": ");
  writeString(applicationName(documentData));
  writeString(" \"");
  writeString(base64Text(applicationVersion(documentData)));
  writeChar('"');
  return 0;
}
