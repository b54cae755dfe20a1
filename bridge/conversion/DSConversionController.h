#pragma once

// Runs one conversion of one source document into one output kind.
//
// The controller makes sure an engine document is read (the one it was given,
// or one it reads from the source path itself), chooses the writer by
// conversion type, settles the destination it reports and tells its delegate
// about progress and the outcome. Every run of prepareConversion ends with
// exactly one terminal callback: conversionFinished,
// conversionFinishedWithError or conversionCanceled.
//
// prepareConversion runs synchronously on the calling thread, and every
// delegate message of the run comes on that thread. cancelConversion and the
// getters may be called from any thread; stopping the work is cooperative,
// through the delegate's shouldCancel.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionDelegate.h"
#include "bridge/conversion/DSConversionOptions.h"
#include "bridge/conversion/DSStoryText.h"
#include "bridge/conversion/outputs/ConversionType.h"
#include "engine/foundation/containers/VKObject.h"

class DSDocumentSession;
class DVDocumentView;
class IDMLWriter;
class VKAppPreferences;
class VKBinaryDict;
class VKFilePath;
class VKInputStream;
class VKString;
class VKStyle;
struct VKDocumentDataRec;
namespace ardix::platform {
class Font;
}

namespace vkReader {
class VKDocument;
}

// The texts the controller shows while it works.
inline constexpr const char *kDSPreparingDocumentText = "Preparing Document...";
inline constexpr const char *kDSReadingDocumentText = "Reading Document...";
inline constexpr const char *kDSPreparingIDMLText = "Preparing to Write IDML...";
// Sent before the failure (kDSStatusEncryptionError) of a PDF that asks for
// a password, since this road has nobody to ask.
inline constexpr const char *kDSPasswordNeededText = "This document needs a password to open.";

// Statuses that reach conversionFinishedWithError from the driver.
constexpr int64_t kDSStatusCannotCreate = -7;
constexpr int64_t kDSStatusEncryptionError = -9;
constexpr int64_t kDSStatusCannotImport = -8;
constexpr int64_t kDSStatusConversionError = -20;
constexpr int64_t kDSStatusUnsupportedExportType = -21;
constexpr int64_t kDSStatusCannotRead = -22;
constexpr int64_t kDSStatusFilePathError = -23;
constexpr int64_t kDSStatusFileStreamError = -24;
constexpr int64_t kDSStatusFileManagerError = -25;
constexpr int64_t kDSStatusInvalidName = -37;

class DSConversionController : public VKObject {
 public:
  // A conversion of the file at filePath; nothing is touched until
  // prepareConversion.
  DSConversionController(std::string filePath, std::string destinationFilePath, ConversionType type,
                         DSConversionOptions options, DSConversionDelegate *delegate);
  // A conversion of a document that is already read; the document is
  // borrowed and must outlive the controller's use of it.
  DSConversionController(vkReader::VKDocument *document, std::string destinationFilePath,
                         ConversionType type, DSConversionOptions options,
                         DSConversionDelegate *delegate);
  // A conversion of the document of an open session, kept while the
  // controller lives; its pages are drawn with the session's views.
  DSConversionController(std::shared_ptr<DSDocumentSession> session,
                         std::string destinationFilePath, ConversionType type,
                         DSConversionOptions options, DSConversionDelegate *delegate);

  // Runs the whole conversion; the outcome goes to the delegate.
  virtual void prepareConversion();
  // The writers of the output table (outputs/DSWriterDescriptor.h), each
  // ending the run with its terminal callback: the IDML package, the page
  // files of the outputs that draw pages, the JSON description, the story
  // text file.
  void convertToIDML(VKFilePath *destination);
  void writePageFiles();
  void writeJSONFile();
  void writeStoryFile();
  // Reads the source, or hands the delegate to the attached document. On
  // failure it sends the run's terminal callback itself and leaves no
  // document.
  virtual void prepareVkDocument();
  // Page export and story text export; a status, 0 on success.
  virtual int32_t prepareNonIDMLConversion();
  // The story text file of types 12 to 17: 0 written, -1 no document or
  // another type, -2 not written.
  virtual int32_t prepareTextConversion();
  // Prepares the export texts of the stories once, when there is a document.
  void processStories();
  const std::optional<DSStoryTexts> &stories() const { return stories_; }
  // Applies a model attribute dictionary to the range of the text, in the
  // dictionary's order: the fill colour, face, size, font family,
  // underline and strike-through; other attributes change nothing. A font
  // that cannot be made is logged and the next attribute follows. The font
  // in force where the range has none is the default font.
  static void modifyAttributedStory(
      ardix::platform::AttributedString *story, const VKBinaryDict *attributes,
      ardix::platform::TextRange range, const VKDocumentDataRec *data,
      const std::shared_ptr<const ardix::platform::Font> &defaultFont);
  // Applies a style to the range: the root of its based-on chain (looked
  // up in styles) first, the style itself last.
  static void modifyAttributedStory(
      ardix::platform::AttributedString *story, const VKStyle *style, const VKBinaryDict *styles,
      ardix::platform::TextRange range, const VKDocumentDataRec *data,
      const std::shared_ptr<const ardix::platform::Font> &defaultFont);
  // Marks the conversion as cancelled; the work stops only when the
  // delegate's shouldCancel says so.
  virtual void cancelConversion();
  bool isCanceling() const { return canceling_.load(); }
  // Empties the engine document's data and forgets the document; a second
  // call does nothing.
  void dispose();
  // The layout names of a multi-layout project; absent for other documents.
  virtual std::optional<std::vector<std::string>> layoutNames();

  // The extension of the type's output, or "Unknown".
  static std::string fileExtensionForConversionType(ConversionType type);

  std::string getSource() const { return documentPath(); }
  std::string getDestination() const { return destinationPath(); }
  DSConversionDelegate *getDelegate() const { return conversionDelegate(); }
  ConversionType getConversionType() const { return conversionType_; }

  // The fields a run sets for itself (the cancel flag, the output kind, the
  // page count, the document and the prepared stories) are read here but
  // have no public setters: the constructors and the run are their only
  // writers, and a caller changing one while a run works on it would race
  // that run. cancelConversion is the one way in for the cancel flag.
  std::string documentPath() const;
  void setDocumentPath(std::string path);
  std::string destinationPath() const;
  void setDestinationPath(std::string path);
  DSConversionDelegate *conversionDelegate() const;
  void setConversionDelegate(DSConversionDelegate *delegate);
  DSConversionOptions options() const;
  void setOptions(DSConversionOptions options);
  vkReader::VKDocument *vkDocument() const { return vkDocument_; }
  uint32_t documentType() const { return documentType_; }
  void setDocumentType(uint32_t type) { documentType_ = type; }
  int32_t pageCount() const { return pageCount_; }
  // Words a user can act on about why the source did not open (see
  // DSDocumentHelper::openFailureText), or the system's words for why an
  // output could not be written ("No space left on device"), set before the
  // failure is reported; none for other failures.
  std::optional<std::string> failureText() const;

 protected:
  ~DSConversionController() override;
  // Chooses the layout of a multi-layout project, offering the others as
  // further conversions; 0 or a status.
  int64_t chooseLayout(const std::vector<std::string> &names);

 private:
  // The outcome of the roads that end alike: 0 finished, -2 cancelled, -22
  // (the source cannot be read) as it is, any other status -7.
  void finishRoad(int32_t status);
  void finishWithError(int64_t status);
  // The folder the conversion writes into: the destination, or for a
  // package named by it the folder that holds it.
  std::string outputFolder() const;
  // Keeps the words of the error number (0: none) as the failure text,
  // unless one is kept already.
  void noteWriteError(int error);
  // Keeps text as the failure text unless one is kept already.
  void noteFailureText(const std::string &text);
  // Notes ENOSPC when the output folder's disk is full and no failure text
  // is kept.
  void noteFullDisk();
  // The source file name without its extension.
  std::string baseName() const;
  // Drops a reader whose reading failed.
  void discardReader();
  // Takes the delegate away from a given document it was made observer of.
  void detachObserver();
  // The settings and the package-name suffix (a layout name) of the IDML
  // road; 0 or the status the road fails with.
  int64_t makeIDMLSetup(VKRef<VKAppPreferences> *settings, VKRef<VKString> *suffix,
                        std::string *packageName);
  // For a PDF read for a package: the package's writer, made before the
  // pages are read so that each spread is written as soon as its page is.
  void prepareSpreadsAhead(vkReader::VKDocument *reader);
  // For a PDF read for the export of a range of its pages: only the pages of
  // the range are read.
  void preparePageRange(vkReader::VKDocument *reader);

  std::atomic<bool> canceling_{false};
  ConversionType conversionType_;
  uint32_t documentType_ = 0;
  int32_t pageCount_ = 0;

  mutable std::mutex fieldsMutex_;  // guards the fields below it
  std::string documentPath_;
  std::string destinationPath_;
  DSConversionDelegate *conversionDelegate_ = nullptr;  // borrowed
  DSConversionOptions options_;
  std::optional<std::string> failureText_;
  // The files the page export wrote, under the names they got.
  std::vector<std::string> pageFilesWritten_;

  vkReader::VKDocument *vkDocument_ = nullptr;  // the document converted
  std::optional<DSStoryTexts> stories_;         // by processStories, kept for later runs
  // The document this controller read itself, and the loaded source its
  // reader reads from; both live as long as the controller.
  VKRef<vkReader::VKDocument> readDocument_;
  VKRef<VKInputStream> sourceStream_;
  // The writer that writes the package of a PDF while its pages are read
  // (prepareSpreadsAhead); convertToIDML finishes the package with it.
  VKRef<IDMLWriter> aheadWriter_;
  // The first source page asked for when only the pages of the export's
  // range were read (preparePageRange); 0 when the whole document was.
  int32_t firstPageRead_ = 0;
  // The session whose document is converted, when one was given.
  std::shared_ptr<DSDocumentSession> session_;
  // Set when the delegate was made the observer of a document given to the
  // controller: the run takes it away again when it ends.
  bool observerAttached_ = false;
  // The view trees the page export built because the session had none (or
  // there was no session); the pages' tree holds the masters it draws.
  VKRef<DVDocumentView> builtMasterPagesView_;
  VKRef<DVDocumentView> builtPagesView_;
};
