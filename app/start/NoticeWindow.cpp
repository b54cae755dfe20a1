/*
 * Holds the one notice window of the process and turns the user's choices in it into calls on the
 * manager. Page navigations and the browser button both pass through decidePolicy, which follows
 * the link, records the click and then dismisses the notice unless the link is optional. The
 * notice is read from the manager at each use, not copied here.
 */
#include "app/start/NoticeWindow.h"

#include "app/shell/URLSchemeManager.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"

namespace {

std::unique_ptr<NotificationViewController> gNoticeWindow;

}  // namespace

std::string NotificationViewController::noticeURL() const {
  if (manager_ == nullptr || !manager_->notificationToShow()) return {};
  return manager_->notificationToShow()->mURL;
}

void NotificationViewController::closeWindow() {
  ui::log("noticeWindow", {{"action", std::string("close")}});
  // Closes the view only; the controller stays held until it is replaced or released.
  if (window_) window_->close();
}

void NotificationViewController::ignore() {
  if (manager_ != nullptr && manager_->notificationToShow()) {
    manager_->ignoreNotification(*manager_->notificationToShow());
  }
  closeWindow();
}

bool NotificationViewController::decidePolicy(bool linkActivated,
                                              const std::optional<std::string> &url) {
  // True lets the page itself load; from here on each click returns false, since it was dealt with
  // outside the page.
  if (!linkActivated || !url) return true;
  ui::log("noticeLink", {{"url", *url}});
  if (!URLSchemeManager::processURL(*url, URLSchemeManager::Origin::webContent)) {
    // A link of the own scheme that web content may not run is dropped,
    // never handed to the desktop (which would send it back here).
    if (!URLSchemeManager::isOwnSchemeURL(*url)) ui::current().openURI(*url);
  }
  AppAnalytics::shared().recordEvent("click_marketing_item", {{"link", *url}});
  // Tested after the event is recorded, so optional links are counted too.
  if (url->find("optional=true") != std::string::npos) return false;
  if (manager_ != nullptr && manager_->notificationToShow()) {
    manager_->ignoreNotification(*manager_->notificationToShow());
  }
  if (gNoticeWindow) gNoticeWindow->closeWindow();
  return false;
}

void NotificationViewController::openInBrowser() {
  const std::string url = noticeURL();
  if (!url.empty()) decidePolicy(true, url);
}

void presentNoticeWindow(NotificationManager &manager) {
  if (!manager.notificationToShow()) return;
  auto controller = std::make_unique<NotificationViewController>(&manager);
  // The view is made with a reference to the controller, which stays valid because moving the
  // unique_ptr leaves the object in place.
  controller->setWindow(start::current().makeNoticeWindow(*controller));
  gNoticeWindow = std::move(controller);
}

NotificationViewController *currentNoticeWindow() { return gNoticeWindow.get(); }

void releaseNoticeWindow() { gNoticeWindow.reset(); }
