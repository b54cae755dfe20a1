#pragma once

// Usage analytics: events (a key and a text-to-text segmentation), user
// details and logins, recorded only while the setting "shareAnalyticsData"
// is true at that moment. Nothing leaves the machine: records go to a sink,
// which does nothing unless ARDIX_ANALYTICS_LOG names a file that receives
// one JSON line per record. A future client that sends records must ask the
// user first; the registered true of the setting is not consent to send.
// So there is no application key or analytics server built into the
// program (a key shipped in the binary is anyone's to use), and no crash
// reporting: a crash report is only worth capturing when it can be sent.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

using AnalyticsSegmentation = std::map<std::string, std::string>;

struct AnalyticsUserDetails {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> organisation;
};

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void recordEvent(const std::string &key, const AnalyticsSegmentation &segmentation) = 0;
  virtual void saveUserDetails(const AnalyticsUserDetails &details) = 0;
  virtual void recordLogin(const std::string &userIdentifier) = 0;
};

// Appends one JSON line per record to a file.
class AnalyticsLogSink : public AnalyticsSink {
 public:
  explicit AnalyticsLogSink(std::string path) : path_(std::move(path)) {}
  void recordEvent(const std::string &key, const AnalyticsSegmentation &segmentation) override;
  void saveUserDetails(const AnalyticsUserDetails &details) override;
  void recordLogin(const std::string &userIdentifier) override;

 private:
  void appendLine(const std::string &line);
  std::string path_;
  std::mutex mutex_;
};

class AppAnalytics {
 public:
  // The process's analytics, made on first use: the log sink when
  // ARDIX_ANALYTICS_LOG is set, else a sink that drops everything; consent
  // read from the standard settings.
  static AppAnalytics &shared();

  // `consent` is asked at every record; a null sink drops records.
  AppAnalytics(std::unique_ptr<AnalyticsSink> sink, std::function<bool()> consent);

  void recordEvent(const std::string &key, const AnalyticsSegmentation &segmentation = {});
  // The name is the first name, a blank and the last name; the last name
  // alone when the first is absent or empty; the first alone without a last
  // name. Empty fields are left out.
  void setUserDetails(const std::optional<std::string> &firstName,
                      const std::optional<std::string> &lastName,
                      const std::optional<std::string> &email,
                      const std::optional<std::string> &phone,
                      const std::optional<std::string> &organisation);
  void recordLogin(const std::string &userIdentifier);

 private:
  bool allowed() const { return sink_ != nullptr && consent_ && consent_(); }

  std::unique_ptr<AnalyticsSink> sink_;
  std::function<bool()> consent_;
};
