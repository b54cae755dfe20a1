#pragma once

// A progress sheet of a document window: a bar, a status text and a cancel
// button laid over the window's content. Its owner keeps it under a name,
// feeds it values from any thread and removes it when the work has ended;
// the sheet only shows what it is given and reports a press of its button
// to its delegate.
//
// Each setter stores the value and brings the screen up to date: at once on
// the main thread, otherwise through the main queue, where the field's value
// at that moment is shown (so quick settings from a worker collapse into the
// last one). After a press the label stays "Canceling…" and the button is
// disabled for good; new values still move the bar.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/ui/DocumentWindow.h"

class MainQueue;

// Who is told when the user cancels the work a sheet shows.
class CancelProgressProtocol {
 public:
  virtual ~CancelProgressProtocol() = default;
  virtual void cancelProgress() = 0;
};

class ProgressViewController : public std::enable_shared_from_this<ProgressViewController> {
 public:
  // Main-thread work goes to queue (the shared main queue when null).
  static std::shared_ptr<ProgressViewController> create(MainQueue *queue = nullptr);

  // Attaches the sheet's view (main thread): it shows the current text at
  // once; the bar and the button keep their own state until set again.
  void viewDidLoad(std::unique_ptr<ui::ProgressSheetView> view);
  // Detaches the view (main thread); later settings change nothing on screen.
  void releaseView();

  // Setters, safe from any thread.
  void setProgressValue(double percent);
  void setProgressText(const std::string &text);
  void setCanCancel(bool canCancel);
  void setButtonText(const std::string &text);

  double progressValue() const;
  std::string progressText() const;
  bool canCancel() const;
  std::string buttonText() const;
  bool canceling() const;

  void setDelegate(std::weak_ptr<CancelProgressProtocol> delegate);
  // The button's action (main thread).
  void cancel();

 private:
  explicit ProgressViewController(MainQueue *queue) : queue_(queue) {}
  enum class Field { value, text, canCancel, buttonText };
  // Shows the field's current value, now on the main thread or queued.
  void update(Field field);
  void apply(Field field);

  MainQueue *queue_;
  mutable std::mutex mutex_;
  double progressValue_ = 0;
  std::string progressText_ = "Preparing\u2026";
  bool canCancel_ = true;
  std::string buttonText_ = "Cancel";
  bool canceling_ = false;
  std::weak_ptr<CancelProgressProtocol> delegate_;
  std::unique_ptr<ui::ProgressSheetView> view_;  // main thread only
};
