#pragma once

// Exports from a document window: the export record, the starts (the save
// chooser road and the common start of records that carry their
// destination), the conversion's outcome, the post-export actions and the
// countdown that closes the document afterwards. A run is one
// ExportAndOpenStruct, kept from its start to the end of its post-export
// actions; the conversion's callbacks arrive on its thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/export/ExportAndOpenStruct.h"

class DSConversionDelegate;
class DocumentViewController;
class OpenInWorker;
class ProgressViewController;

class DocumentExportController {
 public:
  explicit DocumentExportController(DocumentViewController &owner);
  ~DocumentExportController();

  // The record for the window's document; none without a document, a file
  // or a preview driver. Throws ExportError for a type or version that
  // cannot be exported.
  std::optional<ExportAndOpenStruct> buildExportAndOpenStruct(const std::string &progressId);
  // The same, turning an ExportError into an alert.
  std::optional<ExportAndOpenStruct> makeExportAndOpenStruct(const std::string &progressId);
  // The export sheet's command: shows the sheet unless a run is going on.
  void exportDocument();
  // The export sheet of the document.
  void showExportSheet();
  void exportAsIDML();
  void exportAsPDF();
  // Asks for the destination in a save chooser, then converts.
  void exportWithSavePanel(ExportAndOpenStruct record);
  // The save chooser's road: makes the chosen folder unless the record
  // writes the file itself, then shows the sheet and starts.
  static void prepareExportDestination(ExportAndOpenStruct record, const std::string &url,
                                       const std::weak_ptr<DocumentViewController> &controller);
  // The save chooser's road, once the destination exists: the record is
  // kept and its conversion starts 0.1 s later.
  void startSavePanelConversion(ExportAndOpenStruct record, const std::string &url);
  // Starts a record that carries its destination in exportUrl.
  void startExport(ExportAndOpenStruct record);

  // The run's record, and keeping one without starting it.
  std::optional<ExportAndOpenStruct> exportAndOpenStruct() const;
  void keepExportAndOpenStruct(const ExportAndOpenStruct &record);
  // Changes the kept record in place; nothing without one.
  void updateExportAndOpenStruct(const std::function<void(ExportAndOpenStruct &)> &change);

  // What the conversion driver reports to (holds the window weakly).
  DSConversionDelegate *conversionDelegate();
  void conversionProgressUpdate(uint32_t percent, const char *text);
  void conversionProgressUpdateText(const char *text);
  void conversionFinished(const std::optional<std::string> &url, ConversionType type);
  void conversionFinishedWithError(int64_t status, ConversionType type);
  void conversionCanceled(ConversionType type);
  uint32_t getDocumentType() const;
  // The button of an export's sheet: once the post-export actions have
  // begun it only closes the sheet; before, it cancels the conversion. False
  // when no export is running.
  bool cancelExportProgress();

  // After the export.
  void runPostExportActions();
  void finishCanceledExport(const std::string &progressId);
  void showOpenInFailure(const std::optional<VersionEnum> &version, const std::string &name,
                         const std::string &path, const ExportAndOpenStruct &record);
  void showNoVerificationReply(const std::string &message, const ExportAndOpenStruct &record);
  // The countdown that closes the document after an export (any thread).
  void closeDocumentAfterExport(const std::string &message);
  bool isCountingDown() const { return countdown_ != nullptr; }

  // The lock of the record and of the running flag, which the on-open
  // automation shares for its queue.
  std::mutex &mutex() const { return mutex_; }
  // Whether an export runs; set with the lock held.
  bool runningLocked() const { return running_; }
  void setRunningLocked(bool running) { running_ = running; }

 private:
  struct Countdown;
  uint64_t currentExportRun() const;
  // Whether a run started after `run` shows its sheet under the same id.
  bool sheetTakenOver(const std::string &progressId, uint64_t run) const;

  DocumentViewController &owner_;
  mutable std::mutex mutex_;
  std::optional<ExportAndOpenStruct> record_;
  bool running_ = false;
  uint64_t run_ = 0;  // counts the starts, so that a run's delayed steps spare the next
  std::shared_ptr<DSConversionDelegate> conversionRelay_;
  std::shared_ptr<Countdown> countdown_;
  std::shared_ptr<std::function<void(DocumentViewController &)>> countdownTick_;
};
