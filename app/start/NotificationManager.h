#pragma once

// The in-app notices: once per launch the manager counts the launch
// ("runCount" in the secondary settings), fetches the maker's feed
// ("/notifications/<product>/main.json" on the server the setting
// "noticesServer" names; no request while it is empty), reads the notices,
// remembers the newest announced release and shows at most one notice that
// suits this installation in the notice window. The feed is read and the
// choice made on the main loop; the fields are touched there only.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class UserDefaults;

class NotificationManager {
 public:
  struct Notification {
    int64_t mId = 0;
    std::string mURL;
    std::optional<std::time_t> mStartDate;
    std::optional<std::time_t> mEndDate;
    std::optional<int64_t> mMinVersion;
    std::optional<int64_t> mMaxVersion;
    std::optional<int64_t> mMinRuns;
    bool mIsAd = false;
    bool mIsUpgrade = false;
  };

  struct Release {
    int64_t buildNumber = 0;
    Notification notification;
  };

  // What the manager reads and where it shows a notice; the shared manager
  // takes the running application's.
  struct Environment {
    UserDefaults *standard = nullptr;
    UserDefaults *secondary = nullptr;
    std::optional<int64_t> buildNumber;
    std::optional<std::string> shortVersion;
    std::function<std::time_t()> now;
    // Shows the notice window for the manager's notificationToShow.
    std::function<void(NotificationManager &)> present;
  };

  // Made on first use: counts the launch and starts the fetch.
  static NotificationManager &shared();
  // Whether shared() has been made (the help actions do not make it).
  static bool sharedExists();

  // Counts the launch; fetches nothing.
  explicit NotificationManager(Environment environment);

  // The server the setting "noticesServer" names, without trailing "/";
  // none when empty. No host is built into the program, so the maker's
  // server is named per installation, and one that names none asks no one.
  static std::optional<std::string> noticesServer();
  // "/notifications/" + the product's web folder name + "/" + name.
  static std::string noticesPath(const std::string &name);
  // The feed's address; none without a server.
  static std::optional<std::string> feedURL();

  // Starts the download on a worker thread; the answer is read on the main
  // queue. Nothing without a server.
  void fetchNotifications();
  // The GET of the feed: https only (plain http only to this machine), a
  // 2xx answer of at most 1 MiB within 60 s; none otherwise. The answer is
  // untrusted: the scheme keeps it from being read or changed on the way,
  // and the size bound keeps a runaway answer from filling memory.
  static std::optional<std::string> download(const std::string &url);

  // Reads the feed (none: the request failed) and chooses.
  void parseNotifications(const std::optional<std::string> &data);
  // The notices of a feed in feed order; none when it is no JSON object with
  // a "notifications" array of objects ("Error parsing notification
  // content" on the standard output for text that is no JSON).
  static std::optional<std::vector<Notification>> readFeed(const std::string &data);
  // "yyyy-MM-dd HH:mm" in the local time zone; none for any other text.
  static std::optional<std::time_t> parseDate(const std::string &text);
  // The release a notice's address announces: a query that begins with
  // "build=" announces the value of that leading item read as a whole
  // number (what follows a later "&" belongs to other items).
  static std::optional<int64_t> announcedBuild(const std::string &url);

  void chooseNotification();
  void showNotification();
  // Dismisses the notice for good ("ignoreNotificationId_<id>" in the
  // secondary settings).
  void ignoreNotification(const Notification &notification);
  bool isIgnored(int64_t id) const;

  const std::optional<Release> &currentRelease() const { return currentRelease_; }
  const std::optional<Notification> &notificationToShow() const { return notificationToShow_; }
  void setNotificationToShow(std::optional<Notification> notification) {
    notificationToShow_ = std::move(notification);
  }
  const std::vector<Notification> &notifications() const { return notifications_; }
  int64_t runCount() const { return runCount_; }

 private:
  Environment environment_;
  std::optional<Release> currentRelease_;
  std::optional<Notification> notificationToShow_;
  std::vector<Notification> notifications_;
  int64_t runCount_ = 0;
};
