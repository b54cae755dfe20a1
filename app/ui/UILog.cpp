/*
 * Turns an event and its typed fields into one line of JSON and appends it to the log file. The
 * path is settled on the first log() call or by setLogPath, and one mutex guards both the path and
 * the writing.
 */
#include "app/ui/UILog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "app/values/JSONText.h"

namespace ui {

namespace {

std::mutex gLogMutex;
// Three states: no value means not looked up yet, "" means logging is off, and anything else is
// the file.
std::optional<std::string> gLogPath;

std::string jsonValue(const LogValue &value) {
  if (const auto *text = std::get_if<std::string>(&value)) return jsonQuoted(*text);
  if (const auto *number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  if (const auto *flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (const auto *real = std::get_if<double>(&value)) return jsonNumber(*real);
  std::string list = "[";
  for (const std::string &item : std::get<std::vector<std::string>>(value)) {
    // The opening bracket alone has size 1, so a comma is added only from the second item on.
    if (list.size() > 1) list += ",";
    list += jsonQuoted(item);
  }
  return list + "]";
}

}  // namespace

std::string logLine(const std::string &event, const LogFields &fields) {
  std::string line = "{\"event\":" + jsonQuoted(event);
  for (const auto &[name, value] : fields) line += "," + jsonQuoted(name) + ":" + jsonValue(value);
  return line + "}";
}

void setLogPath(const std::string &path) {
  std::lock_guard lock(gLogMutex);
  if (path.empty()) {
    // Forgets the path, so the next log() reads the environment again.
    gLogPath.reset();
  } else {
    gLogPath = path;
  }
}

void log(const std::string &event, const LogFields &fields) {
  const std::string line = logLine(event, fields) + "\n";
  std::lock_guard lock(gLogMutex);
  if (!gLogPath) {
    const char *path = std::getenv("ARDIX_UI_LOG");
    // A missing variable is stored as "", so later calls do not look it up again.
    gLogPath = path != nullptr ? path : "";
  }
  if (gLogPath->empty()) return;
  // Opened per line, appending, so that several processes of one session
  // (a forwarding second instance) can share the file.
  if (FILE *file = std::fopen(gLogPath->c_str(), "a")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

}  // namespace ui
