// Reading the source of a conversion: the common reading
// (bridge/facade/DSDocumentReading.h) with the conversion's delegate, options
// and layout choice, and its statuses.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSDocumentReading.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/readers/illustrator/IllustratorReader.h"

void DSConversionController::discardReader() {
  // The files of the spreads written while reading go with the package.
  if (aheadWriter_) aheadWriter_->discardSpreadsAhead();
  aheadWriter_ = VKRef<IDMLWriter>();
  readDocument_ = VKRef<vkReader::VKDocument>();
  vkDocument_ = nullptr;
}

void DSConversionController::prepareVkDocument() {
  DSConversionDelegate *delegate = conversionDelegate();
  if (vkDocument_ != nullptr) {
    if (vkDocument_->conversionObserver == nullptr && delegate != nullptr) {
      vkDocument_->conversionObserver = delegate;
      observerAttached_ = true;
    }
    return;
  }

  DSReadRequest request;
  request.path = documentPath();
  request.road = DSDocumentHelper::DSReaderColumn::conversion;
  request.chosen = [this](const DSDocumentTypeVersion &candidate) {
    setDocumentType(candidate.documentType);
  };
  // This road has nobody to ask for a password: the reader stops, and the
  // conversion fails saying why.
  auto passwordAsked = std::make_shared<bool>(false);
  request.passwordProvider = [delegate, passwordAsked](int32_t, char *, size_t) {
    *passwordAsked = true;
    if (delegate != nullptr) delegate->conversionProgressUpdateText(kDSPasswordNeededText);
    return false;
  };
  request.prepareReader = [this, delegate](vkReader::VKDocument *reader) {
    reader->conversionObserver = delegate;
    // Only a package's pictures become image files: other roads spend no
    // work on them while reading.
    reader->imageFilesAhead = conversionType_ == ConversionTypeIDML;
    if (auto *illustrator = dynamic_cast<vkReader::IllustratorReader *>(reader)) {
      // The thumbnail file goes beside the package (a destination ending in
      // "idml" stands for its folder).
      std::filesystem::path destination(destinationPath());
      if (destination.extension() == ".idml") destination = destination.parent_path();
      illustrator->thumbnailFolder = destination.string();
    }
    if (conversionType_ == ConversionTypeIDML) prepareSpreadsAhead(reader);
    preparePageRange(reader);
  };
  request.opened = [this](vkReader::VKDocument *reader, VKInputStream *stream) {
    readDocument_ = VKRef<vkReader::VKDocument>::retain(reader);
    sourceStream_ = VKRef<VKInputStream>::retain(stream);
  };
  request.beforeRead = [delegate](vkReader::VKDocument *) {
    if (delegate != nullptr) delegate->conversionProgressUpdateText(kDSReadingDocumentText);
  };
  request.readDone = [this](vkReader::VKDocument *reader) { vkDocument_ = reader; };
  request.chooseLayout = [this](vkReader::VKDocument *, const std::vector<std::string> &names) {
    return chooseLayout(names);
  };

  const DSReadResult result = DSReadDocument(request);
  switch (result.stage) {
    case DSReadStage::done:
      return;
    case DSReadStage::badPath:
      finishWithError(kDSStatusFilePathError);
      return;
    case DSReadStage::notRegularFile:
    case DSReadStage::notProbed:
    case DSReadStage::nothingRecognised:
    case DSReadStage::notChosen:
    case DSReadStage::noStream:
    case DSReadStage::tooLarge:
      finishWithError(kDSStatusFileStreamError);
      return;
    case DSReadStage::noReader:
      finishWithError(kDSStatusCannotImport);
      return;
    case DSReadStage::openFailed:
      if (result.failureText) {
        std::lock_guard lock(fieldsMutex_);
        failureText_ = result.failureText;
      }
      finishWithError(kDSStatusFileManagerError);
      return;
    case DSReadStage::cancelled:
      discardReader();
      if (*passwordAsked) {
        finishWithError(kDSStatusEncryptionError);
      } else if (delegate != nullptr) {
        delegate->conversionCanceled(conversionType_);
      }
      return;
    case DSReadStage::readFailed:
      discardReader();
      finishWithError(kDSStatusCannotRead);
      return;
    case DSReadStage::layoutFailed:
    case DSReadStage::postProcessFailed:
    case DSReadStage::deferred:
      discardReader();
      finishWithError(result.status);
      return;
  }
}

void DSConversionController::preparePageRange(vkReader::VKDocument *reader) {
  firstPageRead_ = 0;
  // PDF files only (other readers built on the PDF reader keep their road),
  // exported page by page: a spread export numbers its files by spread.
  if (reader == nullptr || typeid(*reader) != typeid(vkReader::VKPDFDocument)) return;
  const DSWriterDescriptor *writer = DSWriterFor(conversionType_);
  if (writer == nullptr || !writer->drawsPages()) return;
  const DSConversionOptions conversionOptions = options();
  if ((conversionOptions.integer("exportSpreads").value_or(0) & 1) != 0) return;
  // The bounds as the exporter takes them: a value outside 32 bits is no
  // bound, and pages are numbered from 1.
  auto bound = [&](const char *key) -> int64_t {
    const std::optional<int64_t> value = conversionOptions.integer(key);
    return value && *value >= INT32_MIN && *value <= INT32_MAX ? *value : -1;
  };
  const int64_t from = bound("rangeFrom");
  const int64_t to = bound("rangeTo");
  if (from == -1 && to == -1) return;
  // A range that holds no page fails as it would after reading everything.
  if (to != -1 && (to < 1 || to < from)) return;
  VKPDFContext *context = static_cast<vkReader::VKPDFDocument *>(reader)->context();
  firstPageRead_ = static_cast<int32_t>(std::max<int64_t>(from, 1));
  context->firstPage = firstPageRead_;
  context->lastPage = to == -1 ? 0 : static_cast<int32_t>(to);
}

namespace {

// A layout's name as part of a file name: the project's names come from the
// file, so a separator or a zero byte in one must not lead the output into
// another folder; each becomes "_".
std::string layoutFileName(const std::string &name) {
  std::string text = name;
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '_');
  return text;
}

}  // namespace

int64_t DSConversionController::chooseLayout(const std::vector<std::string> &names) {
  const std::string destination = destinationPath();
  const std::string base = std::filesystem::path(documentPath()).stem().string();
  DSConversionOptions conversionOptions = options();
  const auto count = static_cast<int64_t>(names.size());

  int64_t index = 0;
  if (auto requested = conversionOptions.integer("layoutIndex")) {
    // An index outside the project's layouts names none: the conversion
    // fails with a status instead of reading past the list of names.
    if (*requested < 0 || *requested >= count) return kDSStatusInvalidName;
    index = *requested;
  } else if (conversionOptions.integer("AllLayouts").value_or(0) == 1) {
    index = DSDocumentHelper::currentLayout(documentType_, vkDocument_);
    // A current layout the project's file gives out of range stands for the
    // first, so that every layout is still converted once.
    if (index < 0 || index >= count) index = 0;
    conversionOptions.set("layoutName",
                          "[" + layoutFileName(names[static_cast<size_t>(index)]) + "]");
    setOptions(conversionOptions);
    for (int64_t other = 0; other < count; ++other) {
      if (other == index) continue;
      DSConversionOptions copy = conversionOptions;
      copy.remove("AllLayouts");
      copy.set("layoutIndex", other);
      copy.set("layoutName", "[" + layoutFileName(names[static_cast<size_t>(other)]) + "]");
      VKRef<DSConversionController> extra =
          VKRef<DSConversionController>::adopt(new DSConversionController(
              documentPath(), destination, conversionType_, std::move(copy), conversionDelegate()));
      if (DSConversionDelegate *delegate = conversionDelegate()) {
        delegate->queueAdditionalConversion(extra.get());
      }
    }
  }
  const std::string &name = names[static_cast<size_t>(index)];
  setDestinationPath(destination + "/" + base + "[" + layoutFileName(name) + "]");
  DSDocumentHelper::selectLayout(documentType_, vkDocument_, index);
  if (DSConversionDelegate *delegate = conversionDelegate()) delegate->setLayoutName(name.c_str());
  return 0;
}
