/*
 * Carries an opened file from its first watch to the disposal of its engine data. The registry at
 * the end opens a Document, which arms its watchers, builds its window and driver, and hands the
 * preview to a worker; readFromURL has to come first, as the driver and the window take the path
 * it stores. Closing leaves the registry and either disposes at once or leaves that to the end of
 * the running read. watchMutex_ guards the watchers and the last write time, runMutex_ the run and
 * disposal flags, and gRunsMutex the count of reads across all documents.
 */
#include "app/document/Document.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/open_in/VersionEnum.h"
#include "app/shell/Alerts.h"
#include "app/shell/URLUtilities.h"
#include "app/ui/UILog.h"
#include "app/values/DisplayUnits.h"
#include "app/values/MainQueue.h"
#include "app/values/UserDefaults.h"
#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "bridge/session/DSDocumentSession.h"
#include "engine/model/VKDocumentTypes.h"
#include "platform/dispatch/MainQueue.h"

namespace {

// The reads running on workers, so that the application can wait for them
// to end before it goes.
std::mutex gRunsMutex;
// Signalled at the end of each read, not just the last, so a waiter has to test the count again
// when it wakes.
std::condition_variable gRunsEnded;
int gRunningReads = 0;

// Called before the work is handed to a worker: counted inside the worker instead, a read that is
// scheduled but not yet started would be missed by waitForReads.
void beginRead() {
  std::lock_guard lock(gRunsMutex);
  ++gRunningReads;
}

// Each beginRead needs exactly one call of this; a missing one leaves the count above zero and
// makes waitForReads run to its timeout.
void endRead() {
  std::lock_guard lock(gRunsMutex);
  --gRunningReads;
  gRunsEnded.notify_all();
}

// Drops a reference to the document on the main queue: the last one takes
// the window with it, whose toolkit side lives on the main thread.
void releaseOnMain(std::shared_ptr<Document> document, MainQueue *queue) {
  // On the main thread the parameter itself drops the reference as the call ends. Elsewhere the
  // posted closure does nothing but carry the reference over.
  if (ardix::platform::MainQueue::isMainThread()) return;
  MainQueue &target = queue != nullptr ? *queue : MainQueue::shared();
  target.post([document = std::move(document)] {});
}

// The version's case in the family: its whole-number part's.
std::optional<VersionEnum> wholeVersion(VersionFamily family, double version) {
  // 15.1 is looked up as 15. A NaN or infinite version has no whole part to look up and gives no
  // case.
  if (!std::isfinite(version)) return std::nullopt;
  return VersionEnum::fromRawValue(family, std::floor(version));
}

// A version without a case falls back to the family's unknown case, and the text is empty when
// that is missing or has no version string.
std::string versionText(std::optional<VersionEnum> version, VersionFamily family) {
  if (!version) version = VersionEnum::unknown(family);
  if (!version) return "";
  return version->versionString().value_or("");
}

// No case and the unknown case count as the same, which lets a title leave out the version
// altogether.
bool isUnknown(const std::optional<VersionEnum> &version, VersionFamily family) {
  return !version || version == VersionEnum::unknown(family);
}

std::string upperCased(std::string text) {
  // The character goes through unsigned char because std::toupper is undefined for negative
  // values, which a plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

// The constructor is private, which rules out std::make_shared. The shared_ptr must own the
// document from the start, since close() and the watchers use shared_from_this and weak_from_this.
std::shared_ptr<Document> Document::create(DocumentServices services) {
  return std::shared_ptr<Document>(new Document(std::move(services)));
}

Document::~Document() {
  // Declared outside the locked block, so the watchers are destroyed only after watchMutex_ has
  // been released.
  std::unique_ptr<URLObserver> deleteObserver;
  std::unique_ptr<URLObserver> writeObserver;
  {
    std::lock_guard lock(watchMutex_);
    deleteObserver = std::move(deleteUrlObserver_);
    writeObserver = std::move(writeUrlObserver_);
  }
}

// Only differences of this value are used, so its starting point is of no importance; the steady
// clock keeps a change of the system time out of the write debounce.
double Document::now() const {
  if (services_.clock) return services_.clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Document::readFromURL(const std::string &path) {
  path_ = path;
  if (startObservingFile(path)) return true;
  showAlert(ui::AlertStyle::informational, "Unable to Read File",
            formatText("The file %@ could not be read!",
                       {std::filesystem::path(path).filename().string()}));
  return false;
}

bool Document::startObservingFile(const std::string &path) {
  // The document owns its watchers, so a strong reference in their handlers would form a cycle and
  // keep it alive for good. Locking the weak one holds the document for the length of one event
  // and does nothing once it is gone.
  std::weak_ptr<Document> weak = weak_from_this();
  auto deleteObserver = URLObserver::make(path, URLObserver::Event::deleted, [weak] {
    if (auto document = weak.lock()) document->fileDeleted();
  });
  auto writeObserver = URLObserver::make(path, URLObserver::Event::written, [weak] {
    if (auto document = weak.lock()) document->fileWritten();
  });
  std::lock_guard lock(watchMutex_);
  deleteUrlObserver_ = std::move(deleteObserver);
  writeUrlObserver_ = std::move(writeObserver);
  // Both are required. When only one could be made it stays stored and goes with the document,
  // which openDocument drops on failure.
  return deleteUrlObserver_ && writeUrlObserver_;
}

void Document::fileDeleted() {
  // Moving the watcher here under the lock marks the deletion as reported; the lock is released
  // before the controller is called.
  std::unique_ptr<URLObserver> observer;
  {
    std::lock_guard lock(watchMutex_);
    // Reported once: the watcher goes with its first delete.
    if (!deleteUrlObserver_) return;
    observer = std::move(deleteUrlObserver_);
  }
  ui::log("sourceFileChanged", {{"path", path_}, {"deleted", true}});
  if (auto controller = documentViewController_) controller->sourceFileChanged(true);
  // Released after the handler: an observer calls a copy of its handler,
  // so it may go while that runs.
  observer.reset();
}

// The interval counts from the last write passed on, and a dropped write does not extend it: of
// writes at 10.0, 10.6 and 11.2 seconds the first and third are reported, as 11.2 is 1.2 after
// 10.0. Exactly one second apart still counts as the same save.
void Document::fileWritten() {
  {
    std::lock_guard lock(watchMutex_);
    const double time = now();
    // A write within a second of the last one passed on is the same save.
    if (lastModified_ && time - *lastModified_ <= 1.0) return;
    lastModified_ = time;
  }
  ui::log("sourceFileChanged", {{"path", path_}, {"deleted", false}});
  if (auto controller = documentViewController_) controller->sourceFileChanged(false);
}

std::optional<double> Document::lastModified() const {
  std::lock_guard lock(watchMutex_);
  return lastModified_;
}

bool Document::hasDeleteObserver() const {
  std::lock_guard lock(watchMutex_);
  return deleteUrlObserver_ != nullptr;
}

bool Document::isDisposed() {
  std::lock_guard lock(runMutex_);
  return disposed_;
}

bool Document::hasWriteObserver() const {
  std::lock_guard lock(watchMutex_);
  return writeUrlObserver_ != nullptr;
}

std::string Document::fileURL() const { return "file://" + path_; }

std::string Document::displayName() const {
  return std::filesystem::path(path_).filename().string();
}

// The order matters: the controller gets its document and window before the driver is made,
// because the driver takes the controller's delegate, and the driver comes before the title, which
// asks it for type and version.
void Document::makeWindowControllers() {
  auto controller = DocumentViewController::create(services_.window);
  documentViewController_ = controller;
  controller->setDocument(shared_from_this());
  controller->loadWindow();
  const PreviewDriverMaker &make = services_.makeDriver;
  driver_ = make ? make(path_, controller->previewDelegate())
                 : makeDSPreviewDriver(path_, controller->previewDelegate());
  if (ui::DocumentWindow *window = controller->window()) {
    // The window's size is remembered for each file path.
    window->setFrameAutosaveName(path_);
    window->setTitle(windowTitle());
    window->show();
  }
  controller->viewDidAppear();
  // Without a driver nothing would ever end the window's preview.
  if (!driver_) {
    // No run has been marked yet, so close() disposes at once instead of waiting for a read that
    // would never end.
    close();
    return;
  }
  {
    // Set before the worker starts, so that a close() in between sees a run and leaves the
    // disposal to it.
    std::lock_guard lock(runMutex_);
    previewRunning_ = true;
  }
  beginRead();
  // The work holds no strong reference while it waits to start. If the document is gone by then
  // the preview is skipped, but endRead still runs to balance the count.
  std::weak_ptr<Document> weak = weak_from_this();
  MainQueue *queue = services_.window.queue;
  auto work = [weak, queue] {
    if (auto document = weak.lock()) {
      document->runPreview();
      // Given up before endRead, so when waitForReads sees zero this worker no longer holds the
      // document.
      releaseOnMain(std::move(document), queue);
    }
    endRead();
  };
  if (services_.window.runInBackground) {
    services_.window.runInBackground(std::move(work));
  } else {
    // Nothing joins the detached thread; the count behind waitForReads takes the place of a join.
    std::thread(std::move(work)).detach();
  }
}

void Document::runPreview() {
  // The local copy keeps the driver alive through the read. endRun follows even without a driver,
  // as previewRunning_ would otherwise stay set and a later close() would never dispose.
  std::shared_ptr<PreviewDriver> driver = driver_;
  if (driver) driver->preparePreview(true, false, true);
  endRun();
}

void Document::runContinuation(const std::function<void()> &work) {
  {
    // Test and mark share one lock. close() sets closed_ before it takes runMutex_, so either this
    // sees the closing and returns, or close() finds previewRunning_ set and defers the disposal.
    std::lock_guard lock(runMutex_);
    if (closed_.load() || disposed_) return;
    previewRunning_ = true;
  }
  beginRead();
  if (work) work();
  endRun();
  endRead();
}

void Document::endRun() {
  bool dispose = false;
  {
    std::lock_guard lock(runMutex_);
    previewRunning_ = false;
    // Copied out and acted on after the lock, because disposeWhenIdle takes runMutex_ itself and a
    // std::mutex locked twice by one thread deadlocks.
    dispose = disposeAfterRun_;
  }
  // The window closed during the read: its data goes now that the reader
  // is done with it.
  if (dispose) disposeWhenIdle();
}

void Document::close() {
  // The exchange lets one caller through; a repeated or nested call returns at once.
  if (closed_.exchange(true)) return;
  // A self-reference keeps the document alive until the end of this call.
  std::shared_ptr<Document> self = shared_from_this();
  if (documentViewController_) {
    // The cancel flag is set before the window closes, while the controller is certainly still
    // held.
    documentViewController_->progress().setDoCancel(true);
    documentViewController_->closeWindow();
  }
  // This may drop the registry's reference, which is why the members used below depend on self.
  DocumentController::removeDocument(this);
  {
    std::lock_guard lock(watchMutex_);
    deleteUrlObserver_.reset();
    writeUrlObserver_.reset();
  }
  bool running;
  {
    // Reading the run flag and asking for the later disposal are one step under the lock. Either
    // endRun has already cleared the flag and this call disposes, or endRun comes later and finds
    // disposeAfterRun_ set, so the disposal is not missed.
    std::lock_guard lock(runMutex_);
    running = previewRunning_;
    if (running) disposeAfterRun_ = true;
  }
  if (running) {
    // Only asks the read to stop. The engine data stays until endRun, since the worker may still
    // be using it.
    if (driver_) driver_->cancelPreview();
    return;
  }
  disposeWhenIdle();
}

// Reached from close() or from endRun; disposed_ lets the first through and the session is
// disposed of once, outside the lock.
void Document::disposeWhenIdle() {
  {
    std::lock_guard lock(runMutex_);
    if (disposed_) return;
    disposed_ = true;
  }
  if (std::shared_ptr<DSDocumentSession> read = session()) read->dispose();
}

std::shared_ptr<DSDocumentSession> Document::session() const {
  return driver_ ? driver_->session() : nullptr;
}

DSDocumentController *Document::dsDocumentController() {
  // The raw pointer returned does not keep the session alive: this local reference ends with the
  // call, so callers should use the pointer at once and not store it.
  std::shared_ptr<DSDocumentSession> read = session();
  return read ? read->facade() : nullptr;
}

// Without a driver, or for a type not listed, the title is the file name alone. An InDesign file
// reads as "name - " followed by the display name of its version.
std::string Document::windowTitle() {
  const std::string name = displayName();
  if (!driver_) return name;
  const uint32_t type = driver_->getDocumentType();
  const double version = driver_->documentVersion();
  std::optional<std::string> typeText;
  switch (type) {
    case kVKDocumentTypeInDesign: {
      std::optional<VersionEnum> found;
      // 7.5 is a case of its own that rounding down would turn into 7, so versions from 7.5 up to
      // but not including 8 are mapped to it first. 7.4 still gives 7 and 8.3 gives 8.
      if (version >= 7.5 && version < 8) {
        found = VersionEnum::fromRawValue(VersionFamily::inDesign, 7.5);
      } else {
        found = wholeVersion(VersionFamily::inDesign, version);
      }
      if (!found) found = VersionEnum::unknown(VersionFamily::inDesign);
      if (found) typeText = found->displayName();
      break;
    }
    case kVKDocumentTypeIDML:
      typeText = "IDML";
      break;
    case kVKDocumentTypeQuarkXPress: {
      // A version of 9.5 is looked up as 9; when the lookup finds no known case the title says
      // just "QuarkXPress".
      const auto found = wholeVersion(VersionFamily::quarkXPress, version);
      typeText = isUnknown(found, VersionFamily::quarkXPress)
                     ? std::string("QuarkXPress")
                     : "QuarkXPress " + versionText(found, VersionFamily::quarkXPress);
      break;
    }
    case kVKDocumentTypeAffinityPublisher:
      typeText =
          "Affinity Publisher " + versionText(wholeVersion(VersionFamily::afPublisher, version),
                                              VersionFamily::afPublisher);
      break;
    case kVKDocumentTypeIllustrator:
      typeText =
          "Adobe Illustrator " + versionText(wholeVersion(VersionFamily::illustrator, version),
                                             VersionFamily::illustrator);
      break;
    case kVKDocumentTypePDF: {
      typeText = "PDF";
      // Each step may be null: there is no facade until a document has been read, so a title made
      // before the preview says plain "PDF" and can show the secured label only when asked for
      // again later.
      if (DSDocumentController *controller = dsDocumentController()) {
        if (DSDocumentObject *object = controller->document()) {
          if (DSPDFInfoObject *info = object->pdfInfo(); info != nullptr && info->secured()) {
            // The application speaks English only, so the label is the English text,
            // upper-cased as in the title.
            typeText = "PDF (" + upperCased("Secured PDF") + ")";
          }
        }
      }
      break;
    }
    case kVKDocumentTypePhotoshop:
    case kVKDocumentTypePhotoshopLarge: {
      const auto found = wholeVersion(VersionFamily::photoshop, version);
      typeText = isUnknown(found, VersionFamily::photoshop)
                     ? std::string("Adobe Photoshop")
                     : "Adobe Photoshop " + versionText(found, VersionFamily::photoshop);
      break;
    }
    case kVKDocumentTypeTIFF:
      typeText = "TIFF";
      break;
    case kVKDocumentTypeJPEG:
      typeText = "JPEG";
      break;
    case kVKDocumentTypeJPEG2000:
    case kVKDocumentTypeJPEG2000Codestream:
      typeText = "JPEG 2000";
      break;
    case kVKDocumentTypeStereoscopicJPEG:
      typeText = "Stereoscopic JPEG";
      break;
    case kVKDocumentTypeMultiPictureJPEG:
      typeText = "Multi Picture Object";
      break;
    case kVKDocumentTypePNG:
      typeText = "PNG";
      break;
    case kVKDocumentTypeGIF:
      typeText = "GIF";
      break;
    case kVKDocumentTypeBMP:
      typeText = "BMP";
      break;
    case kVKDocumentTypeEPS:
      typeText = "EPSF";
      break;
    case kVKDocumentTypeSVG:
      typeText = "SVG";
      break;
    case kVKDocumentTypeWMF:
      typeText = "WMF";
      break;
    case kVKDocumentTypePCX:
      typeText = "PCX";
      break;
    case kVKDocumentTypePublisher:
      typeText =
          "Microsoft Publisher " + versionText(wholeVersion(VersionFamily::msPublisher, version),
                                               VersionFamily::msPublisher);
      break;
    default:
      break;
  }
  if (!typeText) return name;
  return name + " - " + *typeText;
}

uint32_t Document::displayUnits() {
  DSDocumentController *controller = dsDocumentController();
  DSDocumentObject *object = controller != nullptr ? controller->document() : nullptr;
  if (object == nullptr) return static_cast<uint32_t>(DisplayUnits::points);
  const int64_t chosen = UserDefaults::standard().integerForKey("documentDisplayUnits");
  // Accepts the user's choice from 552 to 560. Any other value, negative ones included, is turned
  // down before the cast to unsigned and the document's own units are used.
  if (chosen > 551 && chosen <= 560) return static_cast<uint32_t>(chosen);
  return static_cast<uint32_t>(object->properties().displayUnits());
}

namespace DocumentController {

namespace {

// Built on first use and shared by the functions below. It has no lock, so they belong on the main
// thread.
std::vector<std::shared_ptr<Document>> &openDocuments() {
  static std::vector<std::shared_ptr<Document>> list;
  return list;
}

}  // namespace

std::shared_ptr<Document> openDocument(const std::string &path, DocumentServices services) {
  // A file that is already open keeps the services it was opened with; the ones passed in this
  // time go unused.
  if (auto open = documentForPath(path)) {
    if (auto controller = open->documentViewController()) {
      if (ui::DocumentWindow *window = controller->window()) window->present();
    }
    return open;
  }
  auto document = Document::create(std::move(services));
  if (!document->readFromURL(path)) return nullptr;
  // Registered before the window is made, because makeWindowControllers closes the document when
  // there is no driver, and close() must find the entry to remove it. The caller then gets a
  // document that is already closed, not null.
  openDocuments().push_back(document);
  document->makeWindowControllers();
  return document;
}

std::shared_ptr<Document> documentForPath(const std::string &path) {
  std::error_code error;
  // Compares resolved paths, so "a/../b.indd" or a symbolic link finds the document opened as
  // "b.indd". weakly_canonical also accepts a file that has been deleted since; a path that fails
  // to resolve matches nothing.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  for (const auto &document : openDocuments()) {
    std::error_code other;
    if (std::filesystem::weakly_canonical(document->path(), other) == wanted && !error && !other) {
      return document;
    }
  }
  return nullptr;
}

std::vector<std::shared_ptr<Document>> documents() { return openDocuments(); }

size_t openDocumentCount() { return openDocuments().size(); }

void removeDocument(const Document *document) {
  auto &list = openDocuments();
  // Matches by address, and an entry that is not in the list changes nothing, so closing a
  // document that was never registered does no harm.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [document](const std::shared_ptr<Document> &entry) {
                              return entry.get() == document;
                            }),
             list.end());
}

void closeAllDocuments() {
  // Works on a copy, because each close() erases its entry from the registry and would invalidate
  // an iteration over the list itself. The copy also holds the documents until the loop is done.
  const std::vector<std::shared_ptr<Document>> list = openDocuments();
  for (const auto &document : list) document->close();
}

bool waitForReads(std::chrono::milliseconds timeout) {
  std::unique_lock lock(gRunsMutex);
  // Returns true at once when no read runs. The wait gives up the lock, which endRead needs to
  // lower the count, and at the timeout the result is the condition's last value.
  return gRunsEnded.wait_for(lock, timeout, [] { return gRunningReads == 0; });
}

}  // namespace DocumentController
