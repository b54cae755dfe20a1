#pragma once

// One file opened in a document window. Opening arms two watchers on the
// file (its deletion and writes to it) and reads nothing; making the window
// creates the preview driver and starts the preview on a worker, which
// reports to the window's DocumentViewController. The document reaches what
// the read made only through the driver's document session, whose engine
// data it empties when it closes; it also gives the window its title and
// display units. Main thread, except the watchers' handlers.
//
// Closing while the preview still reads cancels it; the engine data is
// disposed of when the read has ended, never under the reading thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "app/document/DocumentInfoViewController.h"
#include "app/document/DocumentViewController.h"
#include "app/document/PreviewDriver.h"
#include "app/document/URLObserver.h"
#include "bridge/conversion/DSConversionController.h"
#include "bridge/facade/DSDocumentController.h"
#include "engine/foundation/containers/VKObject.h"

// What the window shows of one page of the read document: its number (0
// for a master page), its printed number and when its preview was last
// drawn (-1 when its spread has no record).
struct PageFacts {
  int32_t pageNumber = 0;
  std::optional<std::string> printedNumber;
  std::optional<double> previewLastUpdated;
};

// The document's pages as its facade answers them; tests put fakes in its
// place.
class PageFacade {
 public:
  virtual ~PageFacade() = default;
  virtual uint32_t pageCount() = 0;
  // The page at index (from 0); none when the facade has no such page.
  virtual std::optional<PageFacts> page(uint32_t index) = 0;
};
// The arguments and the reply of a script's command.
using ScriptValue = std::variant<bool, int64_t, double, std::string>;
using ScriptArguments = std::map<std::string, ScriptValue>;

// What a document asks of its surroundings; tests replace parts.
struct DocumentServices {
  DocumentWindowServices window;
  // Makes the preview driver (the bridge's when null).
  PreviewDriverMaker makeDriver;
  // Seconds on a steady clock, for the write debounce (steady_clock when
  // null).
  std::function<double()> clock;
  // The page facade (the bridge's document object when null).
  std::function<std::shared_ptr<PageFacade>()> pageFacade;
  // What the inspector reads (the facade document's answers when null).
  std::function<std::optional<DocumentInfoFacts>()> infoFacts;
};

// A document is never read from data nor written (nothing saves it), so it
// has no read-from-data or data-of-type entry that would only fail, and no
// autosave. The window and its controller are one object here: the
// document holds the controller, which holds the window.
class Document : public std::enable_shared_from_this<Document> {
 public:
  enum class ReadError { unreadable };
  // Printing fails in one way only: the preview driver hands over its pages
  // whole or not at all, so there is no page count or page to name.
  enum class PrintError { unableToPrint };

  static std::shared_ptr<Document> create(DocumentServices services = {});
  ~Document();

  // Opening: arms the watchers on the file. False (after the alert "Unable
  // to Read File") when either cannot be made.
  bool readFromURL(const std::string &path);
  // Makes the window and its controller and starts the preview.
  void makeWindowControllers();
  // Closes the window and removes the document from the registry; the
  // engine data is disposed of now, or when a running read ends.
  void close();
  bool isClosed() const { return closed_.load(); }
  // Runs the rest of the preview road (after the layout choice) as part of
  // the read; nothing once the document has closed. A worker.
  void runContinuation(const std::function<void()> &work);

  // "NAME - TYPE" (the type text by the document type and its version).
  std::string windowTitle();
  // The unit lengths are shown in (552 points without a document).
  uint32_t displayUnits();
  // Makes both watchers; true when both exist.
  bool startObservingFile(const std::string &path);

  const std::string &path() const { return path_; }
  std::string fileURL() const;
  // The file name as the window shows it.
  std::string displayName() const;

  std::shared_ptr<PreviewDriver> dsDocumentViewController() const { return driver_; }
  // What the preview read; null without a driver.
  std::shared_ptr<DSDocumentSession> session() const;
  // The facade's pages; null without a facade document.
  std::shared_ptr<PageFacade> pageFacade();
  // What the inspector shows of the facade; none without a facade document.
  std::optional<DocumentInfoFacts> infoFacts();
  // Writes page `page` (from 1) into a new folder of the private page-file
  // folder: a one-page PDF, or with png a PNG at 200 dpi inside a folder
  // named like it, or a placeholder TIFF when the driver gives no data for
  // the page. The file's path; none when nothing could be written (the
  // source file is gone, a folder or file cannot be made).
  std::optional<std::string> pasteboardFileURL(int64_t page, bool png);
  std::optional<std::string> pageFileForPasteboard(int64_t page, bool png) {
    return pasteboardFileURL(page, png);
  }
  // The session's facade controller of the engine document, made on first
  // use once one has been read; null before.
  DSDocumentController *dsDocumentController();
  std::shared_ptr<DocumentViewController> documentViewController() const {
    return documentViewController_;
  }
  bool hasMissingGlyphs = false;
  // When the last write event was passed to the window.
  std::optional<double> lastModified() const;
  bool hasDeleteObserver() const;
  // Whether the engine data has been disposed of (after closing).
  bool isDisposed();
  bool hasWriteObserver() const;

  // Converts the read document into the destination on a worker, reporting
  // to the delegate (kept alive until the run ends); -21 to the delegate
  // without a window or a preview driver. Main thread.
  void runConversion(ConversionType type, const std::string &destination,
                     const DSConversionOptions &options,
                     const std::shared_ptr<DSConversionDelegate> &delegate);
  // A script's save command: exports the document beside its file as
  // "FileType" ("OpenInFinder", "CloseDocument" optional) and replies with
  // the destination's path at once, or false when refused.
  ScriptValue handleSaveScriptCommand(const ScriptArguments &arguments);
  // The driver of the last export.
  VKRef<DSConversionController> dsConversionController() const;

  // The print operation of the preview's pages; PrintError::unableToPrint
  // without a preview driver or when it gives none.
  std::variant<DSPrintOperation, PrintError> printOperation();
  // Prints through the application's printer (the print dialog on the
  // desktop, a PDF file without a display); false when nothing printed
  // (the alert "Unable to Print" tells why).
  bool printDocument();

  // The watchers' handlers (a watcher's thread).
  void fileDeleted();
  void fileWritten();

 private:
  explicit Document(DocumentServices services) : services_(std::move(services)) {}
  double now() const;
  // The preview's work item (a worker).
  void runPreview();
  // The end of a read: the data of a closed document goes.
  void endRun();
  // Disposes of the engine data once no read runs.
  void disposeWhenIdle();

  DocumentServices services_;
  std::string path_;
  std::shared_ptr<PreviewDriver> driver_;
  std::shared_ptr<DocumentViewController> documentViewController_;
  mutable std::mutex conversionMutex_;
  VKRef<DSConversionController> dsConversionController_;

  // The watchers and lastModified. There is no rename watcher: nothing
  // would ever be stored in one, as the file is watched for deletion and
  // writes only.
  mutable std::mutex watchMutex_;
  std::unique_ptr<URLObserver> deleteUrlObserver_;
  std::unique_ptr<URLObserver> writeUrlObserver_;
  std::optional<double> lastModified_;

  std::mutex runMutex_;  // the preview's run state
  bool previewRunning_ = false;
  bool disposeAfterRun_ = false;
  bool disposed_ = false;
  std::atomic<bool> closed_{false};
};

// The documents open in windows, in the order they were opened.
namespace DocumentController {

// Opens the file in a window, or brings its open window to the front. The
// document, or null when it could not be read.
std::shared_ptr<Document> openDocument(const std::string &path, DocumentServices services = {});
std::shared_ptr<Document> documentForPath(const std::string &path);
std::vector<std::shared_ptr<Document>> documents();
size_t openDocumentCount();
void removeDocument(const Document *document);
// Closes every document (the application ends); their reads are cancelled.
void closeAllDocuments();
// Waits until no read runs on a worker; false when the time ran out. The
// main loop must not be needed meanwhile (detached, or none).
bool waitForReads(std::chrono::milliseconds timeout);

}  // namespace DocumentController
