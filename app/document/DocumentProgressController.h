#pragma once

// The progress sheets of a document window, by id: showing one (from any
// thread), removing it, the sheets' cancel button and the reading's
// progress on the "documentProcessing" sheet. The sheet registry is touched
// on the main queue only; the cancel flag is an atomic that the reading and
// converting threads poll.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/document/ProgressViewController.h"

class DocumentViewController;

class DocumentProgressController : public CancelProgressProtocol {
 public:
  explicit DocumentProgressController(DocumentViewController &owner);
  ~DocumentProgressController() override;

  // Off the main thread the sheet is registered on the main queue (the one
  // already shown under the id wins there) and the new sheet is returned at
  // once.
  // The window keeps no "progress shown" flag of its own: what would read
  // it (closing the window, the export and open-in commands) asks
  // progressCount() or hasSheets() here, which the flag would only repeat.
  std::shared_ptr<ProgressViewController> showProgress(const std::string &progressId,
                                                       const std::optional<std::string> &text);
  void removeProgress(const std::string &progressId);
  std::shared_ptr<ProgressViewController> progressSheet(const std::string &progressId) const;
  int progressCount() const { return progressCount_; }
  // Whether any sheet is registered, shown or not yet.
  bool hasSheets() const { return !sheets_.empty(); }
  // Takes every sheet off the closing window.
  void removeAll();
  // Lets go of the sheets' views (the window goes).
  void releaseViews();

  // The cancel button of a sheet: an export's sheet cancels the export,
  // else the preview is cancelled. Each is told alone because a sheet shows
  // one piece of work: an export starts only after the preview has ended,
  // and no conversion runs while the preview reads.
  void cancelProgress() override;
  bool shouldCancel() const { return doCancel_.load(); }
  bool doCancel() const { return doCancel_.load(); }
  void setDoCancel(bool cancel) { doCancel_.store(cancel); }
  // The cancel flag, cleared.
  bool takeCancel() { return doCancel_.exchange(false); }

  // The reading's progress (any thread): the latest value and text reach
  // the "documentProcessing" sheet one main-queue hop at a time.
  void previewProgressUpdate(uint16_t percent, const char *text);
  void previewProgressUpdateText(const char *text);

 private:
  void showPendingProgress();
  // What the sheets' cancel buttons call: this part, kept alive by the
  // window's controller.
  std::shared_ptr<CancelProgressProtocol> cancelTarget();

  DocumentViewController &owner_;
  std::map<std::string, std::shared_ptr<ProgressViewController>> sheets_;
  std::set<std::string> shownSheets_;  // the ids whose sheet is on the window
  int progressCount_ = 0;
  std::atomic<bool> doCancel_{false};
  // The reading's latest progress, waiting for the main loop.
  struct PendingProgress {
    std::mutex mutex;
    std::optional<double> value;
    std::optional<std::string> text;
    bool posted = false;
  };
  std::shared_ptr<PendingProgress> pendingProgress_ = std::make_shared<PendingProgress>();
};
