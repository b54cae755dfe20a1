#pragma once

// The UI log: with ARDIX_UI_LOG=FILE every window, alert and its answer,
// progress step, opened URI, reveal and shell action is appended to FILE as
// one JSON object per line, so that scripts and tests can follow what the
// application showed. Without the variable nothing is written.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ui {

using LogValue = std::variant<std::string, int64_t, bool, double, std::vector<std::string>>;
using LogFields = std::vector<std::pair<std::string, LogValue>>;

// One JSON object: {"event": event, fields...}.
std::string logLine(const std::string &event, const LogFields &fields);
// Appends the line to the UI log (thread-safe; nothing without a log).
void log(const std::string &event, const LogFields &fields = {});
// The log file in use; re-read from ARDIX_UI_LOG when `path` is empty.
void setLogPath(const std::string &path);

}  // namespace ui
