/*
 * Passes usage records to a sink when there is one and the consent function says yes at that
 * moment. The log sink formats each record as a JSON object and appends it as one line to its
 * file. The shared instance chooses its sink once, from the environment, but reads the consent
 * setting anew for every record.
 */
#include "app/values/AppAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/values/JSONText.h"
#include "app/values/UserDefaults.h"

namespace {

std::string nonEmpty(const std::optional<std::string> &text) { return text.value_or(""); }

void addField(std::string *object, const char *name, const std::optional<std::string> &value) {
  if (!value) return;
  // The object starts as an opening brace of size 1, so anything longer already holds a field and
  // needs a separator.
  if (object->size() > 1) *object += ", ";
  *object += jsonQuoted(name) + ": " + jsonQuoted(*value);
}

}  // namespace

void AnalyticsLogSink::appendLine(const std::string &line) {
  // Keeps lines from different threads apart, since one line may take several writes.
  std::lock_guard lock(mutex_);
  // The file is opened for each line and created when missing, readable and writable by its owner
  // only. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  const int file = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // A file that cannot be opened drops the record silently; callers get no error.
  if (file < 0) return;
  const std::string text = line + "\n";
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = write(file, text.data() + written, text.size() - written);
    // write() may take only part of the text or be interrupted by a signal. An interrupted call is
    // retried, a partial one goes on from written, and any other failure ends the loop.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    written += static_cast<size_t>(count);
  }
  close(file);
}

void AnalyticsLogSink::recordEvent(const std::string &key,
                                   const AnalyticsSegmentation &segmentation) {
  std::string fields = "{";
  // The segmentation is a sorted map, so fields come out in name order whatever order they were
  // added in. Empty values are still written; only absent ones are skipped.
  for (const auto &[name, value] : segmentation) addField(&fields, name.c_str(), value);
  fields += "}";
  appendLine("{\"event\": " + jsonQuoted(key) + ", \"segmentation\": " + fields + "}");
}

void AnalyticsLogSink::saveUserDetails(const AnalyticsUserDetails &details) {
  std::string fields = "{";
  addField(&fields, "name", details.name);
  addField(&fields, "email", details.email);
  addField(&fields, "phone", details.phone);
  addField(&fields, "organisation", details.organisation);
  fields += "}";
  appendLine("{\"userDetails\": " + fields + "}");
}

void AnalyticsLogSink::recordLogin(const std::string &userIdentifier) {
  appendLine("{\"login\": " + jsonQuoted(userIdentifier) + "}");
}

AppAnalytics &AppAnalytics::shared() {
  // A static local is initialised once, even when several threads arrive together, so changing the
  // variable later has no effect on the sink.
  static AppAnalytics analytics = [] {
    std::unique_ptr<AnalyticsSink> sink;
    const char *log = std::getenv("ARDIX_ANALYTICS_LOG");
    if (log != nullptr && log[0] != '\0') sink = std::make_unique<AnalyticsLogSink>(log);
    return AppAnalytics(std::move(sink),
                        [] { return UserDefaults::standard().boolForKey("shareAnalyticsData"); });
  }();
  return analytics;
}

AppAnalytics::AppAnalytics(std::unique_ptr<AnalyticsSink> sink, std::function<bool()> consent)
    : sink_(std::move(sink)), consent_(std::move(consent)) {}

void AppAnalytics::recordEvent(const std::string &key, const AnalyticsSegmentation &segmentation) {
  // allowed() also checks that sink_ is not null, so it must come before each use of the sink.
  if (allowed()) sink_->recordEvent(key, segmentation);
}

void AppAnalytics::setUserDetails(const std::optional<std::string> &firstName,
                                  const std::optional<std::string> &lastName,
                                  const std::optional<std::string> &email,
                                  const std::optional<std::string> &phone,
                                  const std::optional<std::string> &organisation) {
  if (!allowed()) return;
  std::string name;
  if (!lastName) {
    name = nonEmpty(firstName);
  } else if (nonEmpty(firstName).empty()) {
    name = *lastName;
  } else {
    // firstName surely has a value here, because the branch above took the absent and empty cases.
    // "Jane" and "Doe" give "Jane Doe".
    name = *firstName + " " + *lastName;
  }
  // Turns an empty text into an absent one, so that addField leaves the field out instead of
  // writing "".
  const auto present = [](const std::optional<std::string> &text) {
    return text && !text->empty() ? text : std::nullopt;
  };
  AnalyticsUserDetails details;
  if (!name.empty()) details.name = name;
  details.email = present(email);
  details.phone = present(phone);
  details.organisation = present(organisation);
  // Called even when every field is absent; the log sink then writes an empty userDetails object.
  sink_->saveUserDetails(details);
}

void AppAnalytics::recordLogin(const std::string &userIdentifier) {
  if (allowed()) sink_->recordLogin(userIdentifier);
}
