/*
 * Runs a conversion from the source document to the reported outcome. prepareConversion takes the
 * lock on the output folder, gets the engine document and hands over to the writer found for the
 * conversion type, which produces the output and reports through finishRoad or finishWithError.
 * The destination starts as the caller's path and is replaced on the way by the path of the
 * output, which is what the delegate receives. Paths, delegate, options and failure text are
 * shared between threads and go through accessors that lock fieldsMutex_. For a PDF,
 * prepareSpreadsAhead can create the package writer before the pages are read, and convertToIDML
 * then finishes with it.
 */
#include "bridge/conversion/DSConversionController.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>
#include <typeinfo>

#include "bridge/conversion/JSONWriter.h"
#include "bridge/conversion/VKExportObj.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/session/DSDocumentSession.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/images/VKImage.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/FileSystem.h"
#include "platform/UTF8.h"

DSConversionController::DSConversionController(std::string filePath,
                                               std::string destinationFilePath, ConversionType type,
                                               DSConversionOptions options,
                                               DSConversionDelegate *delegate)
    : conversionType_(type),
      documentPath_(std::move(filePath)),
      destinationPath_(std::move(destinationFilePath)),
      conversionDelegate_(delegate),
      options_(std::move(options)) {}

DSConversionController::DSConversionController(vkReader::VKDocument *document,
                                               std::string destinationFilePath, ConversionType type,
                                               DSConversionOptions options,
                                               DSConversionDelegate *delegate)
    : conversionType_(type),
      destinationPath_(std::move(destinationFilePath)),
      conversionDelegate_(delegate),
      options_(std::move(options)),
      vkDocument_(document) {
  // A document without a file leaves documentPath_ empty; the writers then take the output name
  // from VKExportObj::baseNameOf instead of baseName.
  if (document != nullptr && document->filePath() != nullptr &&
      document->filePath()->UTF8String() != nullptr) {
    documentPath_ = document->filePath()->UTF8String();
  }
}

DSConversionController::DSConversionController(std::shared_ptr<DSDocumentSession> session,
                                               std::string destinationFilePath, ConversionType type,
                                               DSConversionOptions options,
                                               DSConversionDelegate *delegate)
    : DSConversionController(session ? session->document() : nullptr,
                             std::move(destinationFilePath), type, std::move(options), delegate) {
  // Moved only now, since the delegating call above still needs the session for its document.
  // Holding it keeps the borrowed document pointer valid while the controller lives.
  session_ = std::move(session);
}

// The references are dropped by hand because the order matters. Members are destroyed in reverse
// order of declaration, and sourceStream_ is declared after readDocument_, so without these lines
// the stream reference would go before that of the reader using it.
DSConversionController::~DSConversionController() {
  // View trees built for an export go before the document.
  builtPagesView_ = VKRef<DVDocumentView>();
  builtMasterPagesView_ = VKRef<DVDocumentView>();
  // The reader refers to the loaded source until it is gone.
  readDocument_ = VKRef<vkReader::VKDocument>();
  sourceStream_ = VKRef<VKInputStream>();
}

std::string DSConversionController::fileExtensionForConversionType(ConversionType type) {
  const char *extension = ConversionTypeExtension(type);
  return extension != nullptr ? extension : "Unknown";
}

// Only sets a flag, which the wait for the output folder polls. prepareConversion clears it when
// it starts, so a cancel counts only when it comes during a run.
void DSConversionController::cancelConversion() { canceling_.store(true); }

// Drops the view trees before the data they were built on. Clearing vkDocument_ makes a second
// call return at once; a document this controller read itself stays referenced by readDocument_
// until the destructor.
void DSConversionController::dispose() {
  if (vkDocument_ == nullptr) return;
  builtPagesView_ = VKRef<DVDocumentView>();
  builtMasterPagesView_ = VKRef<DVDocumentView>();
  vkDocument_->releaseDocumentData();
  vkDocument_ = nullptr;
}

std::optional<std::vector<std::string>> DSConversionController::layoutNames() {
  return DSDocumentHelper::layoutNames(documentType_, vkDocument_);
}

// Returns a copy made under the lock, as the other getters of guarded fields do, so a setter on
// another thread cannot change the value while the caller uses it. The mutex is not recursive:
// code holding it must not call these accessors.
std::string DSConversionController::documentPath() const {
  std::lock_guard lock(fieldsMutex_);
  return documentPath_;
}

std::optional<std::string> DSConversionController::failureText() const {
  std::lock_guard lock(fieldsMutex_);
  return failureText_;
}

void DSConversionController::setDocumentPath(std::string path) {
  std::lock_guard lock(fieldsMutex_);
  documentPath_ = std::move(path);
}

std::string DSConversionController::destinationPath() const {
  std::lock_guard lock(fieldsMutex_);
  return destinationPath_;
}

void DSConversionController::setDestinationPath(std::string path) {
  std::lock_guard lock(fieldsMutex_);
  destinationPath_ = std::move(path);
}

DSConversionDelegate *DSConversionController::conversionDelegate() const {
  std::lock_guard lock(fieldsMutex_);
  return conversionDelegate_;
}

void DSConversionController::setConversionDelegate(DSConversionDelegate *delegate) {
  std::lock_guard lock(fieldsMutex_);
  conversionDelegate_ = delegate;
}

DSConversionOptions DSConversionController::options() const {
  std::lock_guard lock(fieldsMutex_);
  return options_;
}

void DSConversionController::setOptions(DSConversionOptions options) {
  std::lock_guard lock(fieldsMutex_);
  options_ = std::move(options);
}

// Only the last extension goes: "Book.v2.afpub" gives "Book.v2". An empty path gives an empty
// name, which is why callers that may have a document without a file test for that first.
std::string DSConversionController::baseName() const {
  return std::filesystem::path(documentPath()).stem().string();
}

// Passes the status on unchanged, whereas finishRoad reduces failures to two codes. It does not
// look for a full disk either; a caller that wants that calls noteFullDisk before.
void DSConversionController::finishWithError(int64_t status) {
  if (DSConversionDelegate *delegate = conversionDelegate()) {
    delegate->conversionFinishedWithError(status, conversionType_);
  } else {
    // Nobody to tell: the system alert is then the only sign of the failure.
    VKBeep();
  }
}

// For a package, "/out/Book.IDML" gives "/out", as the extension is compared in lower case, while
// "/out" is returned as it is. The result therefore stays the same after convertToIDML has
// extended the destination from the folder to the package in it.
std::string DSConversionController::outputFolder() const {
  const std::string destination = destinationPath();
  // A package named by its destination goes into the folder that holds it.
  if (conversionType_ == ConversionTypeIDML &&
      ardix::platform::ASCIILowerCase(std::filesystem::path(destination).extension().string()) ==
          ".idml") {
    return std::filesystem::path(destination).parent_path().string();
  }
  return destination;
}

// The number is an errno value, which the generic category turns into words. With 0 there is
// nothing to describe, and the failure text stays open for noteFullDisk.
void DSConversionController::noteWriteError(int error) {
  if (error == 0) return;
  noteFailureText(std::error_code(error, std::generic_category()).message());
}

// The first text wins, so callers note the precise error before finishRoad makes its more general
// check for a full disk. Test and assignment share one lock, so two threads cannot both find the
// text absent.
void DSConversionController::noteFailureText(const std::string &text) {
  std::lock_guard lock(fieldsMutex_);
  if (!failureText_) failureText_ = text;
}

// Must be called without fieldsMutex_ held: failureText() locks and releases it, and
// noteWriteError locks it again further down.
void DSConversionController::noteFullDisk() {
  // A write whose own error was not kept: a full disk is still named.
  if (!failureText() && ardix::platform::FileSystemIsFull(outputFolder())) noteWriteError(ENOSPC);
}

void DSConversionController::finishRoad(int32_t status) {
  // Done before the callback, so that the delegate can already read failureText() while it handles
  // the failure.
  if (status != 0 && status != kVKStatusCancelled) noteFullDisk();
  DSConversionDelegate *delegate = conversionDelegate();
  if (delegate == nullptr) {
    if (status != 0 && status != kVKStatusCancelled) VKBeep();
    return;
  }
  if (status == 0) {
    // The character pointer belongs to a temporary string that lives only until this call returns;
    // a delegate that keeps the path has to copy it.
    delegate->conversionFinished(destinationPath().c_str(), conversionType_);
  } else if (status == kVKStatusCancelled) {
    delegate->conversionCanceled(conversionType_);
  } else {
    // A source that could not be read is not an output that could not be made.
    delegate->conversionFinishedWithError(
        status == kDSStatusCannotRead ? kDSStatusCannotRead : kDSStatusCannotCreate,
        conversionType_);
  }
}

// Collects the texts once and keeps them for later runs. Without a document stories_ stays absent,
// which prepareTextConversion takes as its sign to stop.
void DSConversionController::processStories() {
  if (stories_ || vkDocument_ == nullptr) return;
  stories_ = DSCollectStoryTexts(vkDocument_);
}

int32_t DSConversionController::prepareTextConversion() {
  processStories();
  if (!stories_) return -1;
  const DSWriterDescriptor *writer = DSWriterFor(conversionType_);
  if (writer == nullptr || !writer->storyText) {
    finishWithError(kDSStatusUnsupportedExportType);
    return -1;
  }
  const std::optional<std::string> bytes =
      DSStoryFileBytes(DSJoinStoryTexts(*stories_), conversionType_);
  const std::string name =
      documentPath().empty() ? VKExportObj::baseNameOf(vkDocument_) : baseName();
  // Turns the destination from the folder into the file in it: "/out" and the source "Book.afpub"
  // give "/out/Book." and the type's extension. This comes before the bytes are checked, so the
  // destination names the file also when -2 is returned.
  setDestinationPath(destinationPath() + "/" + name + "." +
                     fileExtensionForConversionType(conversionType_));
  if (!bytes) return -2;
  int error = 0;
  const std::optional<std::string> written = DSWriteNewFile(destinationPath(), *bytes, &error);
  if (!written) {
    noteWriteError(error);
    return -2;
  }
  // The path that DSWriteNewFile returns is the one reported, not the one asked for.
  setDestinationPath(*written);
  return 0;
}

void DSConversionController::prepareConversion() {
  canceling_.store(false);
  if (DSConversionDelegate *delegate = conversionDelegate()) {
    delegate->conversionProgressUpdate(0, kDSPreparingDocumentText);
  }
  // One conversion at a time writes into a folder, from the reading on (a
  // PDF's package writes spreads while its pages are read): another one
  // into the same folder waits, so that neither replaces the other's files
  // nor mixes its pictures with them.
  ardix::platform::FolderWriteLock folderLock;
  // The wait asks the lambda whether to go on, so cancelConversion from another thread can end it;
  // a lock not obtained is reported as a cancelled run. The lock object is a local of the whole
  // method and so holds the folder until the writer has returned.
  if (!ardix::platform::LockFolderForWriting(
          outputFolder(), [this] { return canceling_.load(); }, &folderLock)) {
    finishRoad(kVKStatusCancelled);
    return;
  }
  prepareVkDocument();
  // No callback here: prepareVkDocument has already sent the terminal one when it leaves no
  // document, and a run may send just one.
  if (vkDocument_ == nullptr) return;
  // However the run ends, a document that outlives it no longer reports to
  // the delegate.
  struct ObserverDetach {
    // The destructor runs on every return below, including the one for an unsupported type. The
    // guard is declared after the folder lock and is therefore destroyed before the lock is
    // released.
    DSConversionController *controller;
    ~ObserverDetach() { controller->detachObserver(); }
  } detach{this};

  VKRef<VKFilePath> destination =
      VKRef<VKFilePath>::adopt(new VKFilePath(destinationPath(), false, false));
  if (vkDocument_->dataRec != nullptr) {
    pageCount_ = vkDocument_->dataRec->pageCount;
    // A read of some pages still reports the source's page count.
    if (firstPageRead_ > 0) {
      if (auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(vkDocument_))
        pageCount_ = pdf->context()->pageCount;
    }
    vkDocument_->dataRec->progressDone = 0;
  }

  const DSWriterDescriptor *writer = DSWriterFor(conversionType_);
  if (writer == nullptr) {
    finishWithError(kDSStatusUnsupportedExportType);
    return;
  }
  // The writer sends the terminal callback itself, so nothing may be reported after this call.
  writer->write(*this, destination.get());
}

// Clears the observer only if this run attached it, the document is still there and the observer
// is still the current delegate. An observer that somebody else has set in the meantime is left in
// place.
void DSConversionController::detachObserver() {
  if (observerAttached_ && vkDocument_ != nullptr &&
      vkDocument_->conversionObserver == conversionDelegate())
    vkDocument_->conversionObserver = nullptr;
  observerAttached_ = false;
}

void DSConversionController::writePageFiles() {
  const int32_t status = prepareNonIDMLConversion();
  if (status != 0) {
    // A stopped export is reported as cancelled, not as a failure.
    finishRoad(status);
    return;
  }
  const bool suppressSubfolder = options().integer("suppressSubfolder").value_or(0) != 0;
  // Three cases settle the reported path. A single file is reported under its own name; otherwise
  // a type with reportsFileInFolder gets folder, base name and extension, unless suppressSubfolder
  // is non-zero; in the remaining case, such as three page files of another type, the destination
  // stays the folder.
  const DSWriterDescriptor *writer = DSWriterFor(conversionType_);
  if (pageFilesWritten_.size() == 1) {
    // The one file the exporter wrote, under the name it got (the next
    // free one when the folder held a file of its name).
    setDestinationPath(pageFilesWritten_.front());
  } else if (writer != nullptr && writer->reportsFileInFolder && !suppressSubfolder) {
    // The file the exporter wrote, also for a document without a file.
    const std::string name =
        documentPath().empty() ? VKExportObj::baseNameOf(vkDocument_) : baseName();
    setDestinationPath(destinationPath() + "/" + name + "." + writer->extension);
  }
  finishRoad(0);
}

// Asks for the base name with ".json" in the destination folder, then reports the path the writer
// says it wrote. On failure the writer's own error is noted before finishRoad checks for a full
// disk.
void DSConversionController::writeJSONFile() {
  const std::string name =
      documentPath().empty() ? VKExportObj::baseNameOf(vkDocument_) : baseName();
  setDestinationPath(destinationPath() + "/" + name + ".json");
  VKRef<VKFilePath> jsonPath =
      VKRef<VKFilePath>::adopt(new VKFilePath(destinationPath(), false, false));
  VKRef<JSONWriter> writer = VKRef<JSONWriter>::adopt(new JSONWriter(vkDocument_, jsonPath.get()));
  const int32_t status = writer->write();
  if (status == 0) {
    setDestinationPath(writer->writtenPath());
  } else {
    noteWriteError(writer->writeError());
  }
  finishRoad(status);
}

// Does not hand a failing status to finishRoad, because prepareTextConversion uses -2 for a file
// not written and finishRoad reads -2 as cancelled. The full disk check that finishRoad would have
// made is called here instead.
void DSConversionController::writeStoryFile() {
  const int32_t status = prepareTextConversion();
  if (status != 0) {
    noteFullDisk();
    finishWithError(kDSStatusCannotCreate);
    return;
  }
  finishRoad(0);
}

// Shared by prepareSpreadsAhead and convertToIDML, so a package begun during reading gets its
// settings and name by the same rules as one written afterwards.
int64_t DSConversionController::makeIDMLSetup(VKRef<VKAppPreferences> *settings,
                                              VKRef<VKString> *suffix, std::string *packageName) {
  *settings = VKRef<VKAppPreferences>::adopt(
      VKAppPreferences::create(DSPreferencesDomain().c_str(), kDSPreferencesLibraryName));
  if (!*settings) return kDSStatusConversionError;
  // One copy serves the whole setup, so a setOptions from another thread cannot mix old and new
  // values.
  const DSConversionOptions conversionOptions = options();
  (*settings)->previews = 1;
  (*settings)->linktolores = 1;
  if (auto relink = conversionOptions.integer("loResPreviewRelink")) {
    (*settings)->linktolores = static_cast<int32_t>(*relink != 0);
  }
  // A preview mode outside 0..2 would extract nothing; it counts as the
  // default, 1.
  if (auto mode = conversionOptions.integer("loResPreviewExtractMode")) {
    (*settings)->previews = *mode >= 0 && *mode <= 2 ? static_cast<int32_t>(*mode) : 1;
  }
  if (auto folder = conversionOptions.text("prefsRelinkImagesPath")) {
    (*settings)->relinkImagesPath =
        VKRef<VKString>::adopt(new VKString(folder->c_str(), static_cast<int64_t>(folder->size())));
  }

  *packageName = baseName();
  // With the source "Book.indd" and the layout "Web", packageName becomes "BookWeb" while suffix
  // holds just "Web". A zero byte is refused as well, since a path passed on as a C string would
  // end there.
  if (auto layoutName = conversionOptions.text("layoutName")) {
    // A layout name becomes part of a file name: it must not lead elsewhere.
    if (layoutName->find_first_of("/\\") != std::string::npos ||
        layoutName->find('\0') != std::string::npos) {
      return kDSStatusInvalidName;
    }
    *packageName += *layoutName;
    *suffix = VKRef<VKString>::adopt(
        new VKString(layoutName->c_str(), static_cast<int64_t>(layoutName->size())));
  }
  return 0;
}

// Prepares an optional shortcut: each early return leaves aheadWriter_ as it was and reports
// nothing. When the setup fails, convertToIDML runs the same setup again and tells the delegate.
void DSConversionController::prepareSpreadsAhead(vkReader::VKDocument *reader) {
  // PDF files only: other readers built on the PDF reader keep their road.
  if (reader == nullptr || typeid(*reader) != typeid(vkReader::VKPDFDocument)) return;
  auto *pdf = static_cast<vkReader::VKPDFDocument *>(reader);
  if (pdf->dataRec == nullptr) return;
  VKRef<VKAppPreferences> settings;
  VKRef<VKString> suffix;
  std::string packageName;
  if (makeIDMLSetup(&settings, &suffix, &packageName) != 0) return;
  VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(
      new IDMLWriter(pdf, static_cast<int32_t>(pdf->dataRec->inDesignVersion), settings.get()));
  writer->releaseSpreadsOnceWritten();
  VKRef<VKFilePath> destination =
      VKRef<VKFilePath>::adopt(new VKFilePath(destinationPath(), false, false));
  if (writer->preparePackagePath(pdf->filePath(), destination.get(), suffix.get()) != 0) return;
  aheadWriter_ = writer;
  // The lambda holds its own reference to the writer, which keeps it alive for as long as the
  // reader can call back.
  pdf->spreadFinished = [writer](VKSpread *spread) { return writer->writeSpreadAhead(spread); };
  pdf->spreadStoriesFinished = [writer](VKSpread *spread) {
    return writer->writeStoriesAhead(spread);
  };
  // Each spread is written while the next page is read, where a second core
  // can take it.
  pdf->writeSpreadsBeside = std::thread::hardware_concurrency() > 1;
}

void DSConversionController::convertToIDML(VKFilePath *destination) {
  VKRef<VKAppPreferences> settings;
  VKRef<VKString> suffix;
  std::string packageName;
  if (const int64_t status = makeIDMLSetup(&settings, &suffix, &packageName); status != 0) {
    // Sent as it is, so that an invalid layout name arrives as -37; finishRoad would turn it into
    // -7.
    finishWithError(status);
    return;
  }

  if (DSConversionDelegate *delegate = conversionDelegate()) {
    delegate->conversionProgressUpdateText(kDSPreparingIDMLText);
  }
  const int32_t targetVersion = vkDocument_->dataRec != nullptr
                                    ? static_cast<int32_t>(vkDocument_->dataRec->inDesignVersion)
                                    : 0;
  // The writer that wrote spreads while the document was read finishes its
  // package.
  VKRef<IDMLWriter> writer = aheadWriter_;
  // Cleared so that a later run of this controller cannot pick up a writer whose package is
  // already finished.
  aheadWriter_ = VKRef<IDMLWriter>();
  if (auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(vkDocument_))
    pdf->spreadFinished = nullptr;
  // A writer made ahead is of use only if it has written spreads. In any other case a new one
  // starts from the whole document with the settings made above.
  if (!writer || !writer->wroteSpreadsAhead()) {
    writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(vkDocument_, targetVersion, settings.get()));
    // A document this conversion read is its own: nothing draws it afterwards.
    if (readDocument_ && readDocument_.get() == vkDocument_) writer->releaseSpreadsOnceWritten();
  }
  const int32_t status = writer->write(vkDocument_->filePath(), destination, suffix.get());
  if (status != 0) noteWriteError(writer->writeError());

  // Report the package actually written, which the writer names after the
  // source whatever file name the destination gives.
  if (status == 0 && writer->packagePath && writer->packagePath->UTF8String() != nullptr) {
    setDestinationPath(writer->packagePath->UTF8String());
  } else {
    // Reached after a failure, or when the writer gives no path. A destination that is a folder is
    // extended by the expected package name, so "/out" becomes "/out/Book.idml"; one that already
    // names a package is kept. The error argument makes is_directory return false instead of
    // throwing when the path cannot be examined.
    std::error_code error;
    if (std::filesystem::is_directory(destinationPath(), error)) {
      setDestinationPath(destinationPath() + "/" + packageName + ".idml");
    }
  }
  finishRoad(status);
}
