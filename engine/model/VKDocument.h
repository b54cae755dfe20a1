#pragma once

// The engine document and abstract reader. A reading or a conversion makes
// one, fills it and hands it to the writers, exporters and page views. Each
// input format derives a reader from it and overrides the operations that
// open and read its files; everything all formats share (the data record,
// the source file, the settings, the observers, progress, cancellation,
// post-processing, one-image documents) lives here.
//
// The drivers use a reader in this order: construct it with the source path
// and settings, set an observer, openFile (the loaded input stream),
// prepareToRead, read. A reader's read runs, with its own work in between:
// stepProgress (return -2 when it says stop), startReading, the format's
// units of work with one stepProgress each (-2 on stop), finishReading,
// return 0; -8 when it has no file manager or stream.
//
// One thread uses a document at a time. isCancelled may be asked on any
// thread.
//
// A one-image document is built by VKBuildSingleImageDocument
// (engine/images/VKSingleImageDocument.h) rather than by a member of this
// class (buildFromImage), since the image decoding it needs lies in a layer above the model.
// The document controller's delegate is not kept here either: the engine
// never sends it anything, and the controller that reads a document, or is
// handed one, keeps its delegate beside it (DSDocumentController).

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKObject.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentTypes.h"

class VKAppPreferences;
class VKBinaryDict;
class VKData;
class VKFilePath;
class VKInputStream;
class VKPageItem;
class VKProgressPortal;
class VKReadingObserver;

// Statuses of the reading operations.
constexpr int32_t kVKStatusNotSupported = -1;
constexpr int32_t kVKStatusCancelled = -2;
constexpr int32_t kVKStatusNoFileManager = -8;

// The usage mask the preview driver sets when it is asked to report usage.
constexpr uint32_t kVKReportUsageMask = 0x42B00B;

// InDesign and IDML.
bool VKIsInDesignDocumentType(uint32_t type);
// InDesign, IDML, Illustrator and Photoshop.
bool VKIsAdobeDocumentType(uint32_t type);

namespace vkReader {

// One option slot; the parts that use a slot give it its meaning.
struct VKDocumentOption {
  void *value = nullptr;
  bool flag = true;
};

class VKDocument : public VKObject {
 public:
  static constexpr int kOptionCount = 7;

  // Opens the reader's file structure on the loaded input stream; 0 when the
  // reader can read it. The base reads no format: kVKStatusNotSupported.
  virtual int32_t openFile(VKInputStream *stream);
  virtual void closeFile();
  // The reader's file manager; null in the base.
  virtual VKObject *fileManager();
  // Lets a reader change the new-document defaults before it reads.
  virtual void adjustDefaults();
  // Reads the whole source into the data record; 0 on success.
  virtual int32_t read();
  // Connects the lists a reader filled into one document.
  virtual int32_t postProcess();
  // Releases every object of the data record and leaves its members null.
  virtual void releaseDocumentData();
  virtual int32_t extractLowResPreviews(VKFilePath *folder);
  virtual int32_t collectImages();
  // An empty graphic frame on the active layer of the current spread, owned
  // by the layer; null without a current spread or active layer.
  virtual VKPageItem *addGraphicFrame(int32_t width, int32_t height);
  // Counts and reports one unit of work; true asks the caller to stop.
  virtual bool stepProgress();
  // True when the work is to stop: the portal asks for it, or the conversion
  // observer, or the preview observer. Answers on any thread: readers and
  // writers work on the drivers' own threads, so a Cancel pressed in a window
  // stops them at their next unit of work instead of after the whole read.
  virtual bool isCancelled();
  // Sets the progress total for the reading and gives it; the base counts
  // two steps per spread and two more.
  virtual int64_t prepareToRead();
  virtual void notifyPortal(int32_t count, int32_t value);
  virtual int64_t prepare();
  virtual void notifyPortalWithData(void *data);

  VKFilePath *filePath() const { return filePath_; }
  // Makes the document name path (retained), as after Save As. The first
  // path, which the record's source path borrows, stays alive for look-ups
  // beside the source; later ones are released.
  void setFilePath(VKFilePath *path);
  VKBinaryDict *masterSpreads() const { return dataRec->masterSpreads; }
  VKBinaryDict *spreads() const { return dataRec->spreads; }
  void markLoaded() { loaded = true; }
  void setFileVersion(int32_t version) { fileVersion = version; }
  // The second version number a reader finds beside the file version (the
  // sub-version word, setFileSubVersion).
  void setFileRevision(int32_t revision) { fileMinorVersion = revision; }
  // Replace the record's application name or version with the UTF-8 text.
  void setApplicationName(const char *name);
  void setApplicationVersion(const char *version);
  // Sets the application name and version that the platform knows.
  void setApplicationInfo();
  // The read steps below need the font services, so they are defined with
  // them (engine/fonts_colours/reading/VKDocumentReading.cpp); every reader
  // links that library.
  // The first step of every read: the font folders and search list.
  void prepareFonts();
  // The steps every read takes before its own work: prepareFonts, the
  // new-document defaults, adjustDefaults and, when asked, the default
  // styles and swatches.
  void startReading(bool withDefaultStylesAndSwatches);
  // The steps every successful read ends with: postProcess, the used-font
  // collection, markLoaded.
  void finishReading();
  // Sends percent (0 ... 100), or a UTF-8 status text, to the observers.
  void reportProgress(uint16_t percent);
  void reportProgressText(const char *text);

  VKProgressPortal *progressPortal = nullptr;  // owned
  VKDocumentDataRec *dataRec = nullptr;        // inside documentData
  VKDocumentOption options[kOptionCount];
  // Set by the page export and read by the page views while they draw text.
  bool viewFlags[2] = {};
  // A reader keeps no members for the pointer, the word (31) and the second
  // pointer that only its constructor would set: nothing reads them.
  // True while pages are drawn for export.
  bool exportDrawing = false;
  // While set, the page views draw nothing.
  bool drawingBlocked = false;
  // Set while a master page is exported as an image.
  bool masterImageMode = false;
  // Used items to collect after reading (kVKReportUsageMask when asked).
  uint32_t usageCollectionMask = 0;
  bool checkUnknownGlyphs = true;
  // Set before reading by a conversion that writes a package: a reader may
  // then start making the package's image files while it reads.
  bool imageFilesAhead = false;
  VKAppPreferences *preferences = nullptr;  // owned
  // Who follows the work; borrowed for the time of a reading. The preview's
  // observer is also asked for the glyph editor; the conversion's makes a
  // reader write the files only a conversion writes (an Illustrator
  // thumbnail).
  VKReadingObserver *previewObserver = nullptr;
  VKReadingObserver *conversionObserver = nullptr;
  // Handed to the platform's release when the data is released.
  VKPlatformObject *autoreleasedObject = nullptr;
  VKDocumentData *documentData = nullptr;  // owned
  // Source file version, major x 256 + minor, and a second version number.
  int32_t fileVersion = 0;
  int32_t fileMinorVersion = 0;
  uint16_t byteOrder = 0x4949;
  // While set, stepProgress does not ask the portal whether a step ends the
  // work.
  bool portalStepsSuppressed = false;
  bool loaded = false;

  // Shared with the facades that borrow this document: true until the data
  // record's objects are released (releaseDocumentData, or the document's
  // end), so that a facade never reads a released record.
  std::shared_ptr<const std::atomic<bool>> dataLiveness() const { return dataAlive_; }

 protected:
  // Makes the empty document of a reader: retains path (either argument may
  // be null), copies the file's size and times into the record, and retains
  // preferences or makes the settings object when none is given.
  VKDocument(VKFilePath *path, VKAppPreferences *preferences, uint32_t documentType);
  ~VKDocument() override;

 private:
  VKFilePath *filePath_ = nullptr;        // owned
  VKFilePath *sourceFilePath_ = nullptr;  // owned once a write renamed the document
  std::shared_ptr<std::atomic<bool>> dataAlive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace vkReader
