/*
 * Takes one source document from a path to a finished reader in a fixed order of steps, where each
 * failing step returns at once with its own stage. The result gathers path, stream and reader as
 * they come into being, so a stopped reading still hands back what it had made. The request's
 * callbacks run between the steps on the calling thread, and an unset one is skipped.
 * Post-processing sits in a function of its own, because a reading deferred for a layout choice
 * leaves before it and is completed later with the same request and result.
 */
#include "bridge/facade/DSDocumentReading.h"

#include <atomic>
#include <filesystem>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKProgressPortal.h"

namespace {

// Atomic, so that one thread may set the limit while another reads; a reading loads it once, at
// its size check.
std::atomic<int64_t> gFileSizeLimit{kDSReadDefaultFileSizeLimit};

DSReadResult stopped(DSReadResult &&result, DSReadStage stage, int64_t status = 0) {
  result.stage = stage;
  result.status = status;
  return std::move(result);
}

// A FIFO or a device would block the stream (or never end): only regular
// files are read; a missing file fails when it is opened.
bool existsButIsNotRegular(const std::string &path) {
  // The error_code form reports failure without throwing. Links are followed, so a link to a
  // regular file passes.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

}  // namespace

int64_t DSReadFileSizeLimit() { return gFileSizeLimit.load(); }
void DSSetReadFileSizeLimit(int64_t bytes) { gFileSizeLimit.store(bytes); }

DSReadResult DSReadDocument(const DSReadRequest &request) {
  DSReadResult result;
  const std::string &path = request.path;
  // A NUL inside the string would end the path early wherever it is passed on as a C string, so
  // another file could be opened than the one checked.
  if (path.empty() || path.find('\0') != std::string::npos)
    return stopped(std::move(result), DSReadStage::badPath);
  if (existsButIsNotRegular(path)) return stopped(std::move(result), DSReadStage::notRegularFile);

  const auto candidates = DSDocumentHelper::recognizeDoc(path);
  if (!candidates) return stopped(std::move(result), DSReadStage::notProbed);
  if (candidates->empty()) return stopped(std::move(result), DSReadStage::nothingRecognised);
  if (request.recognised) request.recognised(*candidates);

  // The candidate is stored before it is asked about, so a refusal leaves the last one asked in
  // the result. With unknown, A and B, where only B is accepted, unknown is skipped, A is refused
  // and B is read; if B is refused too, the stage is notChosen and the candidate is B.
  bool chosen = false;
  for (const DSDocumentTypeVersion &candidate : *candidates) {
    if (candidate.documentType == kVKDocumentTypeUnknown) continue;
    result.candidate = candidate;
    if (!request.accept || request.accept(candidate)) {
      chosen = true;
      break;
    }
  }
  if (!chosen) return stopped(std::move(result), DSReadStage::notChosen);
  const uint32_t type = result.candidate.documentType;
  if (request.chosen) request.chosen(result.candidate);

  result.path = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  if (result.path->UTF8String() == nullptr) return stopped(std::move(result), DSReadStage::badPath);
  // The file may have been swapped since it was probed.
  if (existsButIsNotRegular(path)) return stopped(std::move(result), DSReadStage::notRegularFile);
  result.stream = VKRef<VKInputStream>::adopt(result.path->openInputStream());
  if (!result.stream) return stopped(std::move(result), DSReadStage::noStream);
  // Tested before the load, so an oversized file never fills memory. A length equal to the limit
  // passes: by default 4294967295 bytes are read and 4294967296 are not.
  if (result.stream->length() > DSReadFileSizeLimit())
    return stopped(std::move(result), DSReadStage::tooLarge);
  result.stream->loadIntoMemory();

  VKRef<VKAppPreferences> settings = VKRef<VKAppPreferences>::adopt(
      VKAppPreferences::create(DSPreferencesDomain().c_str(), kDSPreferencesLibraryName));
  // The arguments hold plain pointers; the references behind them stay with the result and, for
  // the settings, with this function.
  DSDocumentHelper::DSReaderArguments arguments;
  arguments.documentType = type;
  arguments.path = result.path.get();
  arguments.stream = result.stream.get();
  arguments.settings = settings.get();
  arguments.passwordProvider = request.passwordProvider;
  VKRef<vkReader::VKDocument> reader = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReaderFor(request.road, arguments));
  if (!reader) return stopped(std::move(result), DSReadStage::noReader);
  result.reader = reader;
  if (request.prepareReader) request.prepareReader(reader.get());
  // Readers that take the stream when made (PDF, Illustrator) have opened it.
  if (!DSDocumentHelper::readerTakesStream(type) && reader->openFile(result.stream.get()) != 0) {
    result.failureText = DSDocumentHelper::openFailureText(reader.get());
    return stopped(std::move(result), DSReadStage::openFailed);
  }
  if (request.opened) request.opened(reader.get(), result.stream.get());
  reader->prepareToRead();
  if (request.beforeRead) request.beforeRead(reader.get());

  int64_t status = reader->read();
  // The format's steps run only after a good read, and their status takes its place, so the tests
  // below cover both.
  if (status == 0) {
    VKAfterReadContext context;
    context.stream = result.stream.get();
    context.preview = request.preview;
    context.builtInPreview = request.builtInPreview;
    status = DSDocumentHelper::afterRead(type, reader.get(), context);
  }
  // Cancellation is a nonzero status too, so it has to be tested before the general failure.
  if (status == kVKStatusCancelled)
    return stopped(std::move(result), DSReadStage::cancelled, status);
  if (status != 0) return stopped(std::move(result), DSReadStage::readFailed, status);
  if (request.readDone) request.readDone(reader.get());

  if (request.chooseLayout) {
    const auto names = DSDocumentHelper::layoutNames(type, reader.get());
    if (names && names->size() >= 2) {
      const int64_t choice = request.chooseLayout(reader.get(), *names);
      // The deferring answer is 1, which the next test would take for a failed layout, so it is
      // singled out first. Post-processing has not run at this point.
      if (choice == kDSReadDeferLayout) return stopped(std::move(result), DSReadStage::deferred);
      if (choice != 0) return stopped(std::move(result), DSReadStage::layoutFailed, choice);
    }
  }
  DSFinishRead(request, result);
  return result;
}

// Needs the candidate and reader that the reading left in the result. It overwrites the stage and
// status, so a deferred result becomes done with status 0. On failure the reader's progress portal
// is released and closeFile is not called here.
void DSFinishRead(const DSReadRequest &request, DSReadResult &result) {
  vkReader::VKDocument *reader = result.reader.get();
  const int64_t status =
      DSDocumentHelper::postProcessDocument(result.candidate.documentType, reader);
  if (status != 0) {
    if (reader != nullptr) VKReleaseAndNull(&reader->progressPortal);
    result.stage = DSReadStage::postProcessFailed;
    result.status = status;
    return;
  }
  if (request.closeFile && reader != nullptr) reader->closeFile();
  result.stage = DSReadStage::done;
  result.status = 0;
}
