/*
 * Counts the launch, fetches the feed and picks the notice to present. The data goes from the
 * download to the main queue, through readFeed into the list, and then through chooseNotification,
 * which records the newest announced release and filters the notices for this build, run count and
 * time. The run count and the dismissals persist in the secondary settings, so they carry over to
 * later launches. Bad input ends the path early: a failed download or malformed feed leaves the
 * earlier list and choice untouched.
 */
#include "app/start/NotificationManager.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/start/NoticeWindow.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/BundleVersion.h"
#include "app/values/MainQueue.h"
#include "app/values/URLComponents.h"
#include "app/values/UserDefaults.h"
#include "platform/net/HTTPClient.h"

namespace {

constexpr const char *kRunCount = "runCount";
constexpr const char *kIgnorePrefix = "ignoreNotificationId_";

NotificationManager *gShared = nullptr;

}  // namespace

NotificationManager &NotificationManager::shared() {
  static std::once_flag once;
  std::call_once(once, [] {
    Environment environment;
    environment.standard = &UserDefaults::standard();
    environment.secondary = &UserDefaults::secondary();
    environment.buildNumber = AppIdentity::bundleBuildNumber();
    environment.shortVersion = AppIdentity::bundleShortVersion();
    environment.now = [] { return std::time(nullptr); };
    environment.present = presentNoticeWindow;
    static NotificationManager manager(std::move(environment));
    // Set before the fetch starts. The manager has static storage, so the pointer, and the one the
    // download callback holds, stay valid while the program runs.
    gShared = &manager;
    manager.fetchNotifications();
  });
  return *gShared;
}

bool NotificationManager::sharedExists() { return gShared != nullptr; }

NotificationManager::NotificationManager(Environment environment)
    : environment_(std::move(environment)) {
  const int64_t previous =
      environment_.secondary != nullptr ? environment_.secondary->integerForKey(kRunCount) : 0;
  // The current launch is included: a stored 4 becomes 5, which satisfies a notice with "minruns"
  // 5. Without secondary settings the count is 1 and is not kept.
  runCount_ = previous + 1;
  if (environment_.secondary != nullptr) {
    environment_.secondary->set(kRunCount, SettingValue(runCount_));
  }
}

std::optional<std::string> NotificationManager::noticesServer() {
  // Trailing slashes go because noticesPath begins with one; a setting made of slashes alone
  // counts as empty.
  std::string server = UserDefaults::standard().stringForKey("noticesServer").value_or("");
  while (!server.empty() && server.back() == '/') server.pop_back();
  if (server.empty()) return std::nullopt;
  return server;
}

std::string NotificationManager::noticesPath(const std::string &name) {
  return "/notifications/" + AppIdentity::webFolderName() + "/" + name;
}

std::optional<std::string> NotificationManager::feedURL() {
  const std::optional<std::string> server = noticesServer();
  if (!server) return std::nullopt;
  return *server + noticesPath("main.json");
}

namespace {

// Shared by download and fetchNotifications, so both obey the same bounds; the size limit is
// 1,048,576 bytes.
ardix::platform::net::TransferLimits feedLimits() {
  ardix::platform::net::TransferLimits limits;
  limits.connectTimeout = std::chrono::seconds(60);
  limits.totalTimeout = std::chrono::seconds(60);
  limits.maximumBytes = uint64_t{1} << 20;
  return limits;
}

}  // namespace

// Blocks until the transfer ends; a failure is logged and returned as none.
std::optional<std::string> NotificationManager::download(const std::string &url) {
  std::string body;
  const auto result = ardix::platform::net::Fetch(url, body, feedLimits());
  if (!result.ok) {
    ui::log("log", {{"text", "The notices feed was not read: " + result.error}, {"url", url}});
    return std::nullopt;
  }
  return body;
}

// The callback keeps a plain pointer to this manager, so the manager must outlive both the
// transfer and the work it posts.
void NotificationManager::fetchNotifications() {
  const std::optional<std::string> url = feedURL();
  if (!url) return;
  ui::log("noticesFeed", {{"url", *url}});
  // The feed is read and the notice chosen on the main queue, not on the
  // download's thread: the update check and the support request read the
  // announced release and the chosen notice there, and the update check
  // sets the notice to show, so both sides touch those fields on one thread.
  ardix::platform::net::FetchAsync(
      *url,
      [this](std::optional<std::string> data) {
        // A failed transfer is posted as well; parseNotifications ignores the empty value.
        MainQueue::shared().post([this, data = std::move(data)] { parseNotifications(data); });
      },
      feedLimits());
}

std::optional<std::time_t> NotificationManager::parseDate(const std::string &text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  int consumed = 0;
  // The length and the consumed count must both be 16, so neither shortened fields nor trailing
  // text get through. The separators at 10 and 13 are checked by position because a space in a
  // sscanf format also matches other white space or none.
  if (text.size() != 16 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &consumed) != 5 ||
      consumed != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':') {
    return std::nullopt;
  }
  // sscanf also takes signs and leading blanks as part of a number: "2024-01-05 +9:30" passes the
  // test above and is refused here.
  for (const char c : {text[0], text[1], text[2], text[3], text[5], text[6], text[8], text[9],
                       text[11], text[12], text[14], text[15]}) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) {
    return std::nullopt;
  }
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // Lets mktime work out whether daylight saving time applies on that date.
  parts.tm_isdst = -1;
  const std::time_t moment = std::mktime(&parts);
  // mktime moves an impossible day (31 April) on; such a date is refused.
  if (moment == static_cast<std::time_t>(-1) || parts.tm_mday != day || parts.tm_mon != month - 1) {
    return std::nullopt;
  }
  return moment;
}

std::optional<int64_t> NotificationManager::announcedBuild(const std::string &url) {
  const std::optional<URLComponents> components = URLComponents::parse(url);
  // rfind from position 0 is a prefix test: "build=12&x=1" goes on and yields 12, while
  // "x=1&build=12" announces nothing.
  if (!components || !components->query || components->query->rfind("build=", 0) != 0) {
    return std::nullopt;
  }
  // The announcement is the query's leading item. Its value alone is the
  // build: the last piece between "=" signs of the whole query would make
  // "build=12&x=1" announce build 1, and the update check would then call
  // every running build a pre-release.
  const auto items = components->queryItems();
  if (!items || items->empty() || !items->front().value) return std::nullopt;
  return AppIdentity::parseBuildNumber(*items->front().value);
}

std::optional<std::vector<NotificationManager::Notification>> NotificationManager::readFeed(
    const std::string &data) {
  // The false argument turns exceptions off; text that is no JSON comes back as a discarded value.
  const nlohmann::json document = nlohmann::json::parse(data, nullptr, false);
  if (document.is_discarded()) {
    std::cout << "Error parsing notification content" << std::endl;
    return std::nullopt;
  }
  if (!document.is_object()) return std::nullopt;
  const auto list = document.find("notifications");
  if (list == document.end() || !list->is_array()) return std::nullopt;
  // Checked in a pass of its own: one entry that is no object refuses the whole feed, whereas an
  // object with unusable fields is merely left out below.
  for (const nlohmann::json &entry : *list) {
    if (!entry.is_object()) return std::nullopt;
  }
  std::vector<Notification> notices;
  for (const nlohmann::json &entry : *list) {
    const auto id = entry.find("id");
    const auto url = entry.find("url");
    // Ids given as text or with a fraction, such as "5" or 5.0, do not count as integers.
    if (id == entry.end() || !id->is_number_integer()) continue;
    if (url == entry.end() || !url->is_string()) continue;
    Notification notice;
    notice.mId = id->get<int64_t>();
    notice.mURL = url->get<std::string>();
    const std::optional<URLComponents> parsed = URLComponents::parse(notice.mURL);
    if (notice.mURL.empty() || !parsed || !parsed->scheme) continue;
    bool unreadableDate = false;
    for (const auto &[key, field] :
         {std::pair{"startdate", &notice.mStartDate}, std::pair{"enddate", &notice.mEndDate}}) {
      const auto value = entry.find(key);
      // A missing or non-text date leaves that end of the period open; only text that cannot be
      // read drops the notice.
      if (value == entry.end() || !value->is_string()) continue;
      *field = parseDate(value->get<std::string>());
      if (!*field) unreadableDate = true;
    }
    // A date the server wrote in another form says nothing sure about when
    // the notice may show: the notice is left out.
    if (unreadableDate) continue;
    for (const auto &[key, field] :
         {std::pair{"minversion", &notice.mMinVersion},
          std::pair{"maxversion", &notice.mMaxVersion}, std::pair{"minruns", &notice.mMinRuns}}) {
      const auto value = entry.find(key);
      // A limit of another type is passed over and stays unset, so it restricts nothing.
      if (value != entry.end() && value->is_number_integer()) *field = value->get<int64_t>();
    }
    for (const auto &[key, field] :
         {std::pair{"isad", &notice.mIsAd}, std::pair{"isupgrade", &notice.mIsUpgrade}}) {
      const auto value = entry.find(key);
      if (value != entry.end() && value->is_boolean()) *field = value->get<bool>();
    }
    notices.push_back(std::move(notice));
  }
  return notices;
}

void NotificationManager::parseNotifications(const std::optional<std::string> &data) {
  if (!data) return;
  const auto notices = readFeed(*data);
  if (!notices) return;
  // Notices of a further fetch are added to the earlier ones, and the choice runs over the whole
  // list again.
  notifications_.insert(notifications_.end(), notices->begin(), notices->end());
  chooseNotification();
}

// A mark in either store counts, although ignoreNotification writes to the secondary one only.
bool NotificationManager::isIgnored(int64_t id) const {
  const std::string key = kIgnorePrefix + std::to_string(id);
  return (environment_.standard != nullptr && environment_.standard->boolForKey(key)) ||
         (environment_.secondary != nullptr && environment_.secondary->boolForKey(key));
}

void NotificationManager::chooseNotification() {
  const std::optional<int64_t> build = environment_.buildNumber;
  // Without a build number or short version nothing is chosen, and no announced release is
  // recorded either.
  if (!build || !environment_.shortVersion) return;
  try {
    // Built only to see whether the short version can be read; the comparisons below use the build
    // number.
    BundleVersion version(*environment_.shortVersion);
    (void)version;
  } catch (const BundleVersion::InvalidStringError &) {
    return;
  }
  const std::time_t now = environment_.now ? environment_.now() : std::time(nullptr);
  for (const Notification &notice : notifications_) {
    // Comes before the filters, so an ignored, expired or advertising notice can still announce a
    // release. The highest build wins, and for equal builds the first notice is kept.
    if (const std::optional<int64_t> announced = announcedBuild(notice.mURL)) {
      if (!currentRelease_ || currentRelease_->buildNumber < *announced) {
        currentRelease_ = Release{*announced, notice};
      }
    }
    if (isIgnored(notice.mId)) continue;
    if (notice.mIsAd) continue;
    // The limits from here on are inclusive: "minversion" 100 accepts build 100, and a notice
    // still shows at the very moment of its end date.
    if (notice.mMinRuns && runCount_ < *notice.mMinRuns) continue;
    if (notice.mMinVersion && *build < *notice.mMinVersion) continue;
    if (notice.mMaxVersion && *build > *notice.mMaxVersion) continue;
    if (notice.mStartDate && now < *notice.mStartDate) continue;
    if (notice.mEndDate && now > *notice.mEndDate) continue;
    // The highest id wins: ids 3, 7 and 5 leave 7. On equal ids the later entry replaces the
    // earlier one. A notice held from before this call takes part in the comparison too.
    if (notificationToShow_ && notice.mId < notificationToShow_->mId) continue;
    notificationToShow_ = notice;
  }
  showNotification();
}

void NotificationManager::showNotification() {
  if (!notificationToShow_) return;
  ui::log("noticeShown", {{"id", notificationToShow_->mId}, {"url", notificationToShow_->mURL}});
  // The presenter gets the manager and reads the chosen notice from it, so notificationToShow_
  // must be set first.
  if (environment_.present) environment_.present(*this);
}

// Only the mark is stored; notificationToShow_ keeps its value, and the next choice is what
// consults the mark. Without secondary settings the dismissal is not recorded.
void NotificationManager::ignoreNotification(const Notification &notification) {
  if (environment_.secondary == nullptr) return;
  environment_.secondary->set(kIgnorePrefix + std::to_string(notification.mId), SettingValue(true));
  ui::log("action", {{"call", std::string("ignoreNotification")}, {"id", notification.mId}});
}
