#pragma once

// The notice window's controller: one notice's page, with Close (the notice
// stays eligible), Ignore (dismissed for good) and the rule for its links:
// a link of the application's own scheme runs as a command (web content
// runs only "preferences" and "getstarted"), any other opens in the
// browser; each click is a usage event ("click_marketing_item", recorded
// only with the user's consent); a link holding "optional=true" leaves the
// window and the notice as they are, any other dismisses the notice and
// closes the window. Without a web view the window shows the notice's
// address, and "Open in Browser" follows it as a link click.

#include <memory>
#include <optional>
#include <string>

#include "app/start/NotificationManager.h"
#include "app/start/StartUI.h"

class NotificationViewController {
 public:
  explicit NotificationViewController(NotificationManager *manager) : manager_(manager) {}

  NotificationManager *notificationManager() const { return manager_; }
  // The notice's address; empty without a notice.
  std::string noticeURL() const;

  void closeWindow();
  void ignore();
  // A navigation of the page: true lets it load. Only link clicks with an
  // address are handled here.
  bool decidePolicy(bool linkActivated, const std::optional<std::string> &url);
  // "Open in Browser": the notice's address as a clicked link.
  void openInBrowser();

  void setWindow(std::unique_ptr<start::NoticeWindowView> window) { window_ = std::move(window); }

 private:
  NotificationManager *manager_;
  std::unique_ptr<start::NoticeWindowView> window_;
};

// Shows the manager's notice in a new notice window; the window held before
// is replaced.
void presentNoticeWindow(NotificationManager &manager);
// The notice window held by the process (none before the first).
NotificationViewController *currentNoticeWindow();
// Lets the notice window go (before the toolkit ends).
void releaseNoticeWindow();
