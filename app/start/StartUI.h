#pragma once

// What the start-up windows ask of the desktop: the modal agreement window,
// the start window and the notice window. The controllers hold no toolkit
// types; app/gtk answers with widgets. Without windows (the headless UI)
// the agreement is skipped and the other windows are only logged.

#include <functional>
#include <memory>
#include <string>

class AgreementViewController;
class GetStartedViewController;
class NotificationViewController;

namespace start {

// A notice window on screen.
class NoticeWindowView {
 public:
  virtual ~NoticeWindowView() = default;
  virtual void close() = 0;
};

class StartUI {
 public:
  virtual ~StartUI() = default;
  // Whether windows appear on screen (false: headless).
  virtual bool showsWindows() const { return false; }
  // Runs the agreement window until its controller ends the modal run.
  virtual void runAgreement(AgreementViewController &controller);
  // Shows the start window (made on first use, then reused).
  virtual void showStartWindow(GetStartedViewController &controller);
  // A new notice window for the controller's notice.
  virtual std::unique_ptr<NoticeWindowView> makeNoticeWindow(
      NotificationViewController &controller);
  // Ends the application (the agreement's Disagree).
  virtual void terminate() {}
};

// The UI of the start-up windows; a headless one until start-up sets another.
StartUI &current();
void setCurrent(std::shared_ptr<StartUI> ui);

}  // namespace start
