#pragma once

// The on-open automation of a document window: once the document has been
// read, one export per output format that the automation settings switch
// on, strictly one after another. Each step starts on the automation queue,
// shows its own progress sheet, prepares its destination folder on the main
// thread and starts through the window's common start; the end of each
// export (finished, failed or cancelled), or a step that fails before its
// export, starts the next. A window without a screen closes once its
// document has loaded and nothing is exported or queued.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/values/LinkedList.h"
#include "bridge/conversion/outputs/ConversionType.h"

class DocumentExportController;
class DocumentViewController;
class ProgressViewController;

class DocumentAutomationController {
 public:
  // The queue is guarded by the exports' lock, with their running flag.
  DocumentAutomationController(DocumentViewController &owner, DocumentExportController &exports);

  void runOnOpenAutomation();
  void queueOnOpenExport(ConversionType type);
  void beginOnOpenExport(const std::string &progressId, const std::string &fileUrl,
                         ConversionType type);
  static void performOnOpenExport(const std::weak_ptr<DocumentViewController> &controller,
                                  const std::string &fileUrl, const std::string &progressId,
                                  ConversionType type,
                                  const std::shared_ptr<ProgressViewController> &progressVC);
  void showAutomationError(const std::string &text, const std::string &progressId);
  size_t pendingAutomationSteps() const;
  // Takes the next step out and runs it on the automation thread, or on the
  // main queue (after a failed export); none left: the window may close.
  void runNextAutomationStep(bool onMainQueue);
  // The step's sheet goes, then the next step.
  void continueAutomation(const std::string &progressId);
  // The document has loaded: a window without a screen may close once idle.
  void markLoaded();
  // Whether a window without a screen may close now (nothing exported or
  // queued), and closes it then.
  void closeWhenLoadedAndIdle();

 private:
  using AutomationStep = std::function<void()>;
  void runAutomationStep(std::function<void()> step);

  DocumentViewController &owner_;
  DocumentExportController &exports_;
  Queue<AutomationStep> automationQueue_;
  size_t automationCount_ = 0;
  bool loaded_ = false;
};
