/*
 * Stands in for a display by answering each alert, chooser and prompt from a queue of scripted
 * lines. A question is logged and written to the error stream, then takes the front line of the
 * queue, which is parsed as JSON and checked against what was asked; whatever does not fit leaves
 * the default answer in place. One mutex guards the queue, the stream and the clipboard text, and
 * it is released before completion callbacks run. Progress, notices, links and the about window
 * are only logged and use up no answer.
 */
#include "app/ui/HeadlessUI.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/ui/UILog.h"

namespace ui {

namespace {

// Returns an object for any input, so callers can use string keys without checking the type first.
// Parsing with exceptions off gives a discarded value for malformed text; that, or valid JSON such
// as [1], counts as an empty answer.
nlohmann::json parseAnswer(const std::string &text) {
  if (text.empty()) return nlohmann::json::object();
  nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return nlohmann::json::object();
  return answer;
}

const char *styleName(AlertStyle style) {
  switch (style) {
    case AlertStyle::warning:
      return "warning";
    case AlertStyle::informational:
      return "informational";
    case AlertStyle::critical:
      return "critical";
  }
  return "";
}

}  // namespace

// Keeps a reference to the stream, which must outlive this object.
HeadlessUI::HeadlessUI(std::ostream &errors, std::deque<std::string> answers, Modifiers modifiers)
    : errors_(errors), answers_(std::move(answers)), modifiers_(modifiers) {}

std::shared_ptr<HeadlessUI> HeadlessUI::fromEnvironment(std::ostream &errors) {
  std::deque<std::string> answers;
  if (const char *path = std::getenv("ARDIX_UI_ANSWERS")) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
      // A blank line, including the lone "\r" of a CRLF file, would otherwise be used up as an
      // empty answer and shift the later answers by one request.
      if (line.find_first_not_of(" \t\r") != std::string::npos) answers.push_back(line);
    }
  }
  return std::make_shared<HeadlessUI>(errors, std::move(answers));
}

// Looks at the front answer before taking it: one that accepts refuses stays queued for the next
// request, though the request line is already written. accepts runs with the mutex held, so it
// must not call methods here that lock, such as answersLeft. An empty accepts takes any answer.
std::string HeadlessUI::scriptedAnswer(const std::string &event, const LogFields &fields,
                                       const std::function<bool(const std::string &)> &accepts) {
  const std::string line = logLine(event, fields);
  log(event, fields);
  std::lock_guard lock(mutex_);
  errors_ << line << "\n" << std::flush;
  if (answers_.empty() || (accepts && !accepts(answers_.front()))) return "";
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

size_t HeadlessUI::answersLeft() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

// Takes the front answer whatever its kind. A {"paths": [...]} line that meets an alert is used up
// and leaves the alert with its default.
std::string HeadlessUI::request(const std::string &event, const LogFields &fields) {
  const std::string line = logLine(event, fields);
  log(event, fields);
  std::lock_guard lock(mutex_);
  errors_ << line << "\n" << std::flush;
  if (answers_.empty()) return "";
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

// Serves both runAlert and beginSheet, which differ only in the window. For the button, "response"
// goes before "key", and "key" before "button"; suppression, help and text are read independently
// of that choice.
AlertAnswer HeadlessUI::answerAlert(const Alert &alert, const WindowId &window) {
  LogFields fields = {{"style", std::string(styleName(alert.style))},
                      {"message", alert.message},
                      {"informative", alert.informative},
                      {"buttons", alert.buttons}};
  if (alert.helpAnchor) fields.emplace_back("helpAnchor", *alert.helpAnchor);
  if (alert.textFieldWidth) fields.emplace_back("textField", *alert.textFieldWidth);
  if (!window.empty()) fields.emplace_back("window", window);
  if (alert.secureTextField) fields.emplace_back("secure", true);
  if (alert.showsSuppressionButton) fields.emplace_back("suppressionButton", true);
  if (alert.accessoryText) fields.emplace_back("accessory", *alert.accessoryText);
  if (!alert.keyEquivalents.empty()) {
    std::vector<std::string> keys;
    // Escape is written as the word that a scripted "key" uses for it.
    for (const std::string &key : alert.keyEquivalents)
      keys.push_back(key == kEscapeKey ? std::string("escape") : key);
    fields.emplace_back("keyEquivalents", keys);
  }
  const nlohmann::json scripted = parseAnswer(request("alert", fields));
  AlertAnswer answer;
  // A password prompt left unanswered is cancelled: its first button with an
  // empty field would only ask again.
  if (alert.secureTextField && scripted.empty() && !alert.buttons.empty()) {
    // With two buttons this is kFirstButton + 1, the last one. The check for an empty list keeps
    // the response from falling below kFirstButton.
    answer.response = kFirstButton + static_cast<int64_t>(alert.buttons.size()) - 1;
  }
  // Lookups on a const JSON object need the key to exist, hence contains first. With three
  // buttons, kFirstButton to kFirstButton + 2 are taken. An integer outside that range keeps the
  // default and does not fall through to "key" or "button", while a response that is not an
  // integer does.
  if (scripted.contains("response") && scripted["response"].is_number_integer()) {
    const int64_t response = scripted["response"].get<int64_t>();
    if (response >= kFirstButton &&
        response < kFirstButton + static_cast<int64_t>(alert.buttons.size())) {
      answer.response = response;
    }
  } else if (scripted.contains("key") && scripted["key"].is_string()) {
    // A key pressed in the alert: a button's key equivalent, or Escape,
    // which closes it.
    const std::string key = scripted["key"].get<std::string>();
    if (key == "escape") {
      answer.response = closedResponse(alert);
    } else if (std::optional<int64_t> response = responseForKey(alert, key)) {
      answer.response = *response;
    }
  } else if (scripted.contains("button") && scripted["button"].is_string()) {
    const std::string title = scripted["button"].get<std::string>();
    // The loop runs to the end, so the last of several equal titles wins.
    for (size_t index = 0; index < alert.buttons.size(); ++index) {
      if (alert.buttons[index] == title)
        answer.response = kFirstButton + static_cast<int64_t>(index);
    }
  }
  if (alert.showsSuppressionButton && scripted.contains("suppress") &&
      scripted["suppress"] == true) {
    answer.suppressed = true;
  }
  // Asking for help does not change the response, so one answer can both open help and press a
  // button.
  if (scripted.contains("help") && scripted["help"] == true && alert.helpAnchor) {
    requestHelp(*alert.helpAnchor);
  }
  if (alert.textFieldWidth && scripted.contains("text") && scripted["text"].is_string()) {
    answer.text = scripted["text"].get<std::string>();
  }
  LogFields answered = {{"message", alert.message}, {"response", answer.response}};
  // The text of a secure field is left out, which keeps a password out of this log entry.
  if (alert.textFieldWidth && !alert.secureTextField) answered.emplace_back("text", answer.text);
  log("alertAnswer", answered);
  return answer;
}

AlertAnswer HeadlessUI::runAlert(const Alert &alert) { return answerAlert(alert, {}); }

// done runs before this returns, so the caller must have its state ready beforehand.
void HeadlessUI::beginSheet(const Alert &alert, const WindowId &window,
                            std::function<void(AlertAnswer)> done) {
  const AlertAnswer answer = answerAlert(alert, window);
  if (done) done(answer);
}

void HeadlessUI::chooseApplication(const std::string &contentType,
                                   std::function<void(std::optional<std::string>)> done) {
  const nlohmann::json scripted =
      parseAnswer(request("applicationChooser", {{"contentType", contentType}}));
  // Stays empty without a string "application", which tells done that nothing was chosen.
  std::optional<std::string> chosen;
  if (scripted.contains("application") && scripted["application"].is_string()) {
    chosen = scripted["application"].get<std::string>();
  }
  if (done) done(chosen);
}

void HeadlessUI::chooseFiles(const Chooser &chooser, std::function<void(ChooserAnswer)> done) {
  const nlohmann::json scripted =
      parseAnswer(request("chooser", {{"title", chooser.title},
                                      {"message", chooser.message},
                                      {"folder", chooser.folder.value_or("")},
                                      {"multiple", chooser.multiple},
                                      {"folders", chooser.chooseFolders}}));
  ChooserAnswer answer;
  answer.folder = chooser.folder;
  // "cancel": true wins even when paths are given as well.
  if (scripted.contains("paths") && scripted["paths"].is_array() &&
      !(scripted.contains("cancel") && scripted["cancel"] == true)) {
    for (const auto &path : scripted["paths"]) {
      if (!path.is_string()) continue;
      const std::string text = path.get<std::string>();
      // The chooser lets only enabled files be chosen.
      if (chooser.enabled && !chooser.enabled(text)) continue;
      answer.paths.push_back(text);
      // A single-file chooser stops at the first path accepted, not the first listed: if only
      // b.pdf is enabled, ["a.txt", "b.pdf"] gives b.pdf.
      if (!chooser.multiple) break;
    }
    // Says that a paths array was given, not that a path passed the filter; paths can be empty
    // here.
    answer.ok = true;
  }
  log("chooserAnswer", {{"ok", answer.ok}, {"paths", answer.paths}});
  if (done) done(answer);
}

std::optional<size_t> HeadlessUI::runDropDownPrompt(const DropDownPrompt &prompt) {
  const nlohmann::json scripted =
      parseAnswer(request("prompt", {{"message", prompt.message},
                                     {"informative", prompt.informative},
                                     {"choices", prompt.choices}}));
  std::optional<size_t> choice;
  // The index is 0-based. With three choices 2 is taken, while 3, -1 and "2" all count as cancel,
  // logged as -1.
  if (scripted.contains("choice") && scripted["choice"].is_number_unsigned() &&
      scripted["choice"].get<size_t>() < prompt.choices.size()) {
    choice = scripted["choice"].get<size_t>();
  }
  log("promptAnswer", {{"choice", choice ? static_cast<int64_t>(*choice) : int64_t{-1}}});
  return choice;
}

void HeadlessUI::beginProgress(const std::string &id, const std::string &title,
                               const WindowId &window) {
  log("progressBegin", {{"id", id}, {"title", title}, {"window", window}});
}

void HeadlessUI::updateProgress(const std::string &id, std::optional<double> percent,
                                const std::string &text) {
  LogFields fields = {{"id", id}, {"text", text}};
  // Without a percentage the field is left out instead of logged as 0.
  if (percent) fields.emplace_back("percent", *percent);
  log("progress", fields);
}

void HeadlessUI::endProgress(const std::string &id) { log("progressEnd", {{"id", id}}); }

void HeadlessUI::showOverlayNotice(const WindowId &window, const std::string &text) {
  log("notice", {{"window", window}, {"text", text}});
}

// Opens nothing; true tells the caller that the link was handled.
bool HeadlessUI::openURI(const std::string &uri) {
  log("openURI", {{"uri", uri}});
  return true;
}

void HeadlessUI::reveal(const std::string &path) { log("reveal", {{"path", path}}); }

// The text lives only in this object, and clipboardText returns no value until the first call
// here.
void HeadlessUI::setClipboardText(const std::string &text) {
  std::lock_guard lock(mutex_);
  clipboard_ = text;
}

std::optional<std::string> HeadlessUI::clipboardText() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

void HeadlessUI::showAbout(const std::string &title, const std::string &version) {
  log("window", {{"title", title}, {"version", version}});
}

}  // namespace ui
