/*
 * Holds the errors met while processing a document and presents them as a sortable table with a
 * message, a report for support and a closing button. The worst level found sets the message when
 * the controller is built. columnText supplies the text for both the cells and the text sorts, so
 * rows are ordered by what is displayed. presentEventLog offers the controller to the current UI
 * first; if that declines, it logs the contents and lets scripted answers press the buttons.
 * Sorting and reordering change the stored list itself, so row numbers obtained earlier no longer
 * hold afterwards.
 */
#include "app/glyphs/EventLogViewController.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "app/shell/Alerts.h"
#include "app/start/HelpActions.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/DocumentErrorTexts.h"
#include "app/values/UserDefaults.h"

namespace {

// An unknown column gives an empty text rather than a failure, as does an error without
// parameters.
std::string columnText(const DSDocumentError &error, const std::string &column) {
  if (column == "logLevel") return localizedErrorLevel(static_cast<uint32_t>(error.level));
  if (column == "timestamp") return EventLogViewController::timestampText(error.timestamp);
  if (column == "logType") return localizedErrorType(error.type);
  if (column == "logDescription")
    return localizedErrorMessage(static_cast<uint32_t>(error.errorID));
  if (column == "logParameters") return error.parameters.value_or("");
  return "";
}

}  // namespace

const std::vector<std::string> &EventLogViewController::columnIdentifiers() {
  static const std::vector<std::string> columns = {"logLevel", "timestamp", "logType",
                                                   "logDescription", "logParameters"};
  return columns;
}

EventLogViewController::EventLogViewController(std::vector<DSDocumentError> documentErrors,
                                               std::function<void()> completionHandler)
    : documentErrors_(std::move(documentErrors)), completionHandler_(std::move(completionHandler)) {
  updateMessage();
}

// Exact only up to 3: the search stops at the first level above that, so levels 2, 4, 5 give 4.
// That is enough for updateMessage, which only asks whether 4 is reached. An empty list gives
// none.
std::optional<int32_t> EventLogViewController::highestErrorLevel() const {
  std::optional<int32_t> highest;
  for (const DSDocumentError &error : documentErrors_) {
    if (!highest || error.level > *highest) highest = error.level;
    if (*highest > 3) break;
  }
  return highest;
}

std::optional<std::string> EventLogViewController::statusImage() const {
  const std::optional<int32_t> level = highestErrorLevel();
  // A negative level would turn into a huge number in the unsigned conversion below.
  if (!level || *level < 0) return std::nullopt;
  return ::statusImage(static_cast<uint32_t>(*level));
}

void EventLogViewController::updateMessage() {
  const size_t count = documentErrors_.size();
  const std::string app = AppIdentity::productName();
  const std::optional<int32_t> level = highestErrorLevel();
  // Below 4, or with no errors at all, the wording is a caution; from 4 on it says the file could
  // not be processed. A count of 0 or 1 reads "an issue" and "message", a count of 3 "3 issues"
  // and "messages".
  if (!level || *level < 4) {
    message_ = formatText(
        "While processing the file, %@ encountered %@ that may lead to %@ problems. Please review "
        "the %@ below and proceed with caution.\n\nPlease send your Document File along with this "
        "Report to Norvane Support for further assistance.",
        {app, count < 2 ? std::string("an issue") : std::to_string(count) + " issues",
         "preview or conversion", count < 2 ? "message" : "messages"});
  } else {
    message_ = formatText(
        "While attempting to process the file, %@ encountered the following errors that prevented "
        "the file from being processed.\n\nPlease send your Document File along with this Report "
        "to Norvane Support for further assistance.",
        {app});
    // Set only in this branch; otherwise the button keeps the title it was declared with.
    buttonTitle_ = "Close";
  }
}

// Gives local time on a 12-hour clock. localtime_r fills the caller's own struct, so calls on
// different threads do not overwrite each other's result.
std::string EventLogViewController::timestampText(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  // When the text does not fit, strftime returns 0 and leaves the buffer's contents undefined, so
  // the buffer must not be read.
  if (std::strftime(buffer, sizeof buffer, "%b %d, %Y %I:%M:%S %p", &local) == 0) return "";
  return buffer;
}

std::optional<EventLogViewController::Cell> EventLogViewController::cell(const std::string &column,
                                                                         size_t row) const {
  if (row >= documentErrors_.size()) return std::nullopt;
  Cell cell;
  cell.text = columnText(documentErrors_[row], column);
  // The tool tip repeats the full text, which helps where the column cuts it short.
  if (!UserDefaults::standard().boolForKey("hideToolTips")) cell.toolTip = cell.text;
  // A timestamp ends with the time of day, so cutting at the start keeps the part that tells close
  // entries apart.
  cell.truncateAtStart = column == "timestamp";
  return cell;
}

namespace {

// Whether a comes before b by the key in the direction.
bool comesBefore(const std::string &key, bool ascending, const DSDocumentError &a,
                 const DSDocumentError &b) {
  // Levels and times are compared as values; as text, "Apr" would come before "Jan". Both
  // directions use a strict comparison, so equal rows never come before each other, as
  // std::stable_sort requires.
  if (key == "logLevel") return ascending ? a.level < b.level : a.level > b.level;
  if (key == "timestamp") return ascending ? a.timestamp < b.timestamp : a.timestamp > b.timestamp;
  if (key == "logType" || key == "logDescription" || key == "logParameters") {
    const std::string left = columnText(a, key);
    const std::string right = columnText(b, key);
    return ascending ? left < right : left > right;
  }
  return false;
}

}  // namespace

void EventLogViewController::sort(const std::string &key, bool ascending) {
  if (key.empty()) return;
  // Equal rows keep their present order, so sorting by timestamp and then by logType leaves each
  // type's rows in order of time. An unknown key makes all rows equal and changes nothing.
  std::stable_sort(documentErrors_.begin(), documentErrors_.end(),
                   [&key, ascending](const DSDocumentError &a, const DSDocumentError &b) {
                     return comesBefore(key, ascending, a, b);
                   });
}

// Asks comesBefore both ways round: -1 when A comes first, 1 when B does, 0 when neither does. An
// unknown key or a row out of range also gives 0. The order is always the ascending one.
int EventLogViewController::compare(const std::string &key, size_t rowA, size_t rowB) const {
  if (rowA >= documentErrors_.size() || rowB >= documentErrors_.size()) return 0;
  const DSDocumentError &a = documentErrors_[rowA];
  const DSDocumentError &b = documentErrors_[rowB];
  if (comesBefore(key, true, a, b)) return -1;
  return comesBefore(key, true, b, a) ? 1 : 0;
}

// Accepts an incomplete or faulty order without losing or doubling a row. With four rows, the
// order 2, 0, 2, 9 gives 2, 0, 1, 3: the repeated 2 and the 9 are skipped, and the rows not named
// follow in their old order.
void EventLogViewController::reorder(const std::vector<size_t> &order) {
  std::vector<DSDocumentError> reordered;
  std::vector<bool> taken(documentErrors_.size(), false);
  for (size_t row : order) {
    if (row >= documentErrors_.size() || taken[row]) continue;
    taken[row] = true;
    reordered.push_back(documentErrors_[row]);
  }
  for (size_t row = 0; row < documentErrors_.size(); ++row) {
    if (!taken[row]) reordered.push_back(documentErrors_[row]);
  }
  documentErrors_ = std::move(reordered);
}

std::string EventLogViewController::report() const {
  std::string text = "Document Process Issues";
  for (const DSDocumentError &error : documentErrors_) text += "\r\n" + description(error);
  return text;
}

void EventLogViewController::clickedContinue() {
  // The window closes before the completion runs. Each handler is moved into a local first, so it
  // stays alive during its call even if that call replaces the member.
  if (auto close = std::move(dismiss)) close();
  if (auto completion = std::move(completionHandler_)) completion();
}

void EventLogViewController::clickedSendToSupport() { AppSupport::contactSupport(report()); }

namespace {

bool isEventLogAnswer(const std::string &line) {
  // The last argument turns exceptions off, so a malformed line gives a discarded value and is
  // simply no answer.
  const nlohmann::json script = nlohmann::json::parse(line, nullptr, false);
  if (script.is_discarded() || !script.is_object()) return false;
  const std::string button = script.value("button", std::string());
  return button == "Continue" || button == "Close" || button == "Send to Support";
}

}  // namespace

void presentEventLog(std::vector<DSDocumentError> errors, const ui::WindowId &window,
                     std::function<void()> completion) {
  auto controller =
      std::make_shared<EventLogViewController>(std::move(errors), std::move(completion));
  // A UI that accepts the controller shares its ownership and takes over from here; the completion
  // then depends on its calling clickedContinue.
  if (ui::current().presentEventLog(controller, window)) return;
  const std::optional<int32_t> level = controller->highestErrorLevel();
  // An empty list has no level, and a level may have no name; both are logged as an empty text.
  const char *levelName = level ? DSDocumentErrorLevelName(*level) : nullptr;
  ui::LogFields fields = {{"window", window},
                          {"count", static_cast<int64_t>(controller->numberOfRows())},
                          {"level", std::string(levelName != nullptr ? levelName : "")},
                          {"image", controller->statusImage().value_or("")},
                          {"message", controller->message()},
                          {"button", controller->buttonTitle()}};
  std::vector<std::string> rows;
  for (size_t row = 0; row < controller->numberOfRows(); ++row) {
    rows.push_back(description(controller->documentErrors()[row]));
  }
  fields.emplace_back("rows", rows);
  // Sending to support leaves the log open, so the question is put again; any other answer ends
  // the loop. The limit of 100 stops a script that answers "Send to Support" every time.
  for (int round = 0; round < 100; ++round) {
    const std::string line = ui::current().scriptedAnswer("eventLog", fields, isEventLogAnswer);
    const nlohmann::json script = nlohmann::json::parse(line, nullptr, false);
    if (!script.is_discarded() && script.is_object() &&
        script.value("button", std::string()) == "Send to Support") {
      controller->clickedSendToSupport();
      continue;
    }
    break;
  }
  // Reached however the loop ended, even after an unreadable answer or the hundredth round, so the
  // completion is run and the caller can go on.
  controller->clickedContinue();
}
