#pragma once

// The answer of a document window to changes of its source file: a written
// file asks whether to reopen the document, a deleted one whether to close
// it. A delete is checked again after one and two seconds (two timers, the
// main loop keeps running), since an editor that saves by replacing the
// file deletes it first. The question waits until a window of the
// application has the focus; a newer one replaces a waiting one. The
// check box "do not ask again" silences both for good (onboarding store).

#include <functional>
#include <string>

class DocumentViewController;

class DocumentSourceWatch {
 public:
  explicit DocumentSourceWatch(DocumentViewController &owner);

  // The source file was deleted (true) or written (false). Any thread.
  void sourceFileChanged(bool deleted);
  // The question about a changed source file, waiting until a window of
  // the application has the focus.
  void showFileChangedAlert(const std::string &title, const std::string &informative,
                            const std::string &fileUrl, bool deleted);
  // Runs and clears the waiting question (the application became active).
  void runAlertBlock();
  bool hasAlertBlock() const { return static_cast<bool>(alertBlock_); }

 private:
  bool applicationIsActive() const;
  void deleteSourceCheck(int remaining, std::function<void(bool)> done);
  void askFileChanged(bool deleted);

  DocumentViewController &owner_;
  std::function<void()> alertBlock_;
};
