// Reading the source of a conversion: recognition, the reader of the
// recognised type, open, prepare, read and the type's finishing steps.

#include <filesystem>
#include <memory>
#include <mutex>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/DSSingleImageRead.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/illustrator/IllustratorReader.h"

void DSConversionController::discardReader() {
  readDocument_ = VKRef<vkReader::VKDocument>();
  vkDocument_ = nullptr;
}

void DSConversionController::prepareVkDocument() {
  DSConversionDelegate *delegate = conversionDelegate();
  if (vkDocument_ != nullptr) {
    if (vkDocument_->conversionDelegate == nullptr) vkDocument_->conversionDelegate = delegate;
    return;
  }

  const std::string path = documentPath();
  if (path.empty() || path.find('\0') != std::string::npos) {
    finishWithError(kDSStatusFilePathError);
    return;
  }
  // A FIFO or a device would block the stream (or never end): only regular
  // files are read; a missing file fails when its stream is opened.
  std::error_code statusError;
  const std::filesystem::file_status status = std::filesystem::status(path, statusError);
  if (!statusError && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    finishWithError(kDSStatusFileStreamError);
    return;
  }
  VKRef<VKFilePath> filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
  if (!stream) {
    finishWithError(kDSStatusFileStreamError);
    return;
  }
  stream->loadIntoMemory();
  VKRef<VKAppPreferences> settings = VKRef<VKAppPreferences>::adopt(
      VKAppPreferences::create(kDSPreferencesDomain, kDSPreferencesLibraryName));

  const auto candidates = DSDocumentHelper::recognizeDoc(path);
  if (!candidates || candidates->empty()) {
    finishWithError(kDSStatusFileStreamError);
    return;
  }
  const uint32_t type = candidates->front().documentType;
  setDocumentType(type);

  // This road has nobody to ask for a password: the reader stops, and the
  // conversion fails saying why.
  auto passwordAsked = std::make_shared<bool>(false);
  auto passwordProvider = [delegate, passwordAsked](int32_t, char *, size_t) {
    *passwordAsked = true;
    if (delegate != nullptr) delegate->conversionProgressUpdateText(kDSPasswordNeededText);
    return false;
  };
  VKRef<vkReader::VKDocument> reader = VKRef<vkReader::VKDocument>::adopt(DSDocumentHelper::createReader(
      type, filePath.get(), stream.get(), settings.get(), passwordProvider));
  if (!reader) {
    finishWithError(kDSStatusCannotImport);
    return;
  }
  reader->conversionDelegate = delegate;
  // Only a package's pictures become image files: other roads spend no
  // work on them while reading.
  reader->imageFilesAhead = conversionType_ == ConversionTypeIDML;
  if (auto *illustrator = dynamic_cast<vkReader::IllustratorReader *>(reader.get())) {
    // The thumbnail file goes beside the package (a destination ending in
    // "idml" stands for its folder).
    std::filesystem::path destination(destinationPath());
    if (destination.extension() == ".idml") destination = destination.parent_path();
    illustrator->thumbnailFolder = destination.string();
  }
  // The PDF and Illustrator readers opened their stream when they were made.
  if (!DSDocumentHelper::readerTakesStream(type) && reader->openFile(stream.get()) != 0) {
    if (auto text = DSDocumentHelper::openFailureText(reader.get())) {
      std::lock_guard lock(fieldsMutex_);
      failureText_ = std::move(text);
    }
    finishWithError(kDSStatusFileManagerError);
    return;
  }
  readDocument_ = reader;
  sourceStream_ = stream;
  reader->prepareToRead();
  if (delegate != nullptr) delegate->conversionProgressUpdateText(kDSReadingDocumentText);

  int64_t readStatus = reader->read();
  if (readStatus == 0) readStatus = DSFinishSingleImageRead(type, reader.get(), stream.get());
  if (readStatus != 0) {
    discardReader();
    if (readStatus == kVKStatusCancelled && *passwordAsked) {
      finishWithError(kDSStatusEncryptionError);
    } else if (readStatus == kVKStatusCancelled) {
      if (delegate != nullptr) delegate->conversionCanceled(conversionType_);
    } else {
      finishWithError(kDSStatusCannotRead);
    }
    return;
  }

  vkDocument_ = reader.get();
  if (auto names = layoutNames(); names && names->size() >= 2) {
    const int64_t status = chooseLayout(*names);
    if (status != 0) {
      discardReader();
      finishWithError(status);
      return;
    }
  }
  const int64_t postStatus = DSDocumentHelper::postProcessDocument(type, reader.get());
  if (postStatus != 0) {
    discardReader();
    finishWithError(postStatus);
    return;
  }
  reader->closeFile();
}

int64_t DSConversionController::chooseLayout(const std::vector<std::string> &names) {
  const std::string destination = destinationPath();
  const std::string base = std::filesystem::path(documentPath()).stem().string();
  DSConversionOptions conversionOptions = options();
  const auto count = static_cast<int64_t>(names.size());

  int64_t index = 0;
  if (auto requested = conversionOptions.integer("layoutIndex")) {
    if (*requested < 0 || *requested >= count) return kDSStatusInvalidName;
    index = *requested;
  } else if (conversionOptions.integer("AllLayouts").value_or(0) == 1) {
    index = DSDocumentHelper::currentLayout(documentType_, vkDocument_);
    if (index < 0 || index >= count) index = 0;
    conversionOptions.set("layoutName", "[" + names[static_cast<size_t>(index)] + "]");
    setOptions(conversionOptions);
    for (int64_t other = 0; other < count; ++other) {
      if (other == index) continue;
      DSConversionOptions copy = conversionOptions;
      copy.remove("AllLayouts");
      copy.set("layoutIndex", other);
      copy.set("layoutName", "[" + names[static_cast<size_t>(other)] + "]");
      VKRef<DSConversionController> extra = VKRef<DSConversionController>::adopt(
          new DSConversionController(documentPath(), destination, conversionType_, std::move(copy),
                                     conversionDelegate()));
      if (DSConversionDelegate *delegate = conversionDelegate()) {
        delegate->queueAdditionalConversion(extra.get());
      }
    }
  }
  const std::string &name = names[static_cast<size_t>(index)];
  setDestinationPath(destination + "/" + base + "[" + name + "]");
  DSDocumentHelper::selectLayout(documentType_, vkDocument_, index);
  if (DSConversionDelegate *delegate = conversionDelegate()) delegate->setLayoutName(name.c_str());
  return 0;
}
