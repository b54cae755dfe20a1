/*
 * Gives the start-up windows headless defaults that log or do nothing, and holds the one StartUI
 * in use behind a mutex.
 */
#include "app/start/StartUI.h"

#include <mutex>

#include "app/start/NoticeWindow.h"
#include "app/ui/UILog.h"

namespace start {

namespace {

std::mutex gMutex;
std::shared_ptr<StartUI> gCurrent;

class LoggedNoticeWindow : public NoticeWindowView {
 public:
  void close() override { ui::log("noticeWindow", {{"closed", true}}); }
};

}  // namespace

void StartUI::runAgreement(AgreementViewController &) {}

void StartUI::showStartWindow(GetStartedViewController &) {
  ui::log("window", {{"title", std::string("Get Started")}});
}

std::unique_ptr<NoticeWindowView> StartUI::makeNoticeWindow(NotificationViewController &) {
  return std::make_unique<LoggedNoticeWindow>();
}

StartUI &current() {
  std::lock_guard lock(gMutex);
  if (!gCurrent) gCurrent = std::make_shared<StartUI>();
  return *gCurrent;
}

// Null drops the present UI, and the next current() makes a headless one. A reference got earlier
// lasts only as long as its object is owned.
void setCurrent(std::shared_ptr<StartUI> ui) {
  std::lock_guard lock(gMutex);
  gCurrent = std::move(ui);
}

}  // namespace start
